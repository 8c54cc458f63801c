// SPDX-License-Identifier: GPL-3.0-or-later
// A port given by its device path, as a settings file or the logger's --port gives one: opened
// as it is, with the rules every opening keeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "serial/port_error.h"
#include "serial/port_names.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

class DevicePath : public ::testing::Test {
  protected:
    PtyInstrument instrument;
    TempDir dir;
    SerialPort port;
};

TEST_F(DevicePath, OpensTheDeviceGivenInsteadOfTheComNumbers) {
    ASSERT_EQ(port.CommPort(200), 0);  // a number that names no device
    ASSERT_EQ(port.CommDevice(instrument.slave_path()), 0);
    EXPECT_EQ(port.DevicePath(), instrument.slave_path());
    ASSERT_EQ(port.PortOpen(true), 0);
    ASSERT_TRUE(instrument.write_all("ab"));
    std::string got;
    for (int i = 0; i < 1000 && got.size() < 2; ++i) {
        got += port.Input();
        ::usleep(1000);
    }
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(port.CommPort(), 200);  // still what messages name
}

TEST_F(DevicePath, ALinkToTheDeviceIsFollowed) {
    // As a by-id link leads to its adapter's device.
    const std::string link = dir.file("by-id-adapter");
    ASSERT_EQ(::symlink(instrument.slave_path().c_str(), link.c_str()), 0);
    ASSERT_EQ(port.CommDevice(link), 0);
    EXPECT_EQ(port.DevicePath(), link);
    EXPECT_EQ(port.PortOpen(true), 0);
}

TEST_F(DevicePath, OpeningIsExclusiveAsForAComNumber) {
    ASSERT_EQ(port.CommDevice(instrument.slave_path()), 0);
    ASSERT_EQ(port.PortOpen(true), 0);
    SerialPort second;
    ASSERT_EQ(second.CommDevice(instrument.slave_path()), 0);
    EXPECT_EQ(second.PortOpen(true), port_error::kBusy);
    EXPECT_FALSE(second.PortOpen());
}

TEST_F(DevicePath, WhatIsNoSerialLineIsNoPort) {
    const std::string file = dir.file("not-a-line");
    write_file(file, "text");
    for (const std::string& path : {file, dir.file("nothing-here"), dir.path()}) {
        SCOPED_TRACE(path);
        SerialPort other;
        ASSERT_EQ(other.CommDevice(path), 0);
        EXPECT_NE(other.PortOpen(true), 0);
        EXPECT_FALSE(other.PortOpen());
    }
}

TEST_F(DevicePath, WhileOpenOnlyThePortOpenIsAccepted) {
    ASSERT_EQ(port.CommDevice(instrument.slave_path()), 0);
    ASSERT_EQ(port.PortOpen(true), 0);
    EXPECT_EQ(port.CommDevice(instrument.slave_path()), 0);
    EXPECT_EQ(port.CommDevice(dir.file("other")), port_error::kBusy);
    EXPECT_EQ(port.CommPort(port.CommPort()), port_error::kBusy);  // that is COM<n>'s device
    EXPECT_EQ(port.DevicePath(), instrument.slave_path());
}

TEST_F(DevicePath, AnEmptyPathGoesBackToTheComNumber) {
    ASSERT_EQ(port.CommPort(3), 0);
    ASSERT_EQ(port.CommDevice(instrument.slave_path()), 0);
    ASSERT_EQ(port.CommDevice(""), 0);
    EXPECT_EQ(port.DevicePath(), port_device_path(3));
    ASSERT_EQ(port.CommDevice(instrument.slave_path()), 0);
    ASSERT_EQ(port.CommPort(4), 0);  // a COM number chosen again
    EXPECT_EQ(port.DevicePath(), port_device_path(4));
}

}  // namespace
}  // namespace sorvanta::test
