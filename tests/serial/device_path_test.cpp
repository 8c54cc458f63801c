// SPDX-License-Identifier: GPL-3.0-or-later
// A port given by its device path, as a settings file or the logger's --port gives one: opened
// as it is, with the rules every opening keeps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "pty/pty_instrument.h"
#include "serial/port_error.h"
#include "serial/port_names.h"
#include "serial/serial_port.h"
#include "session/qt_ticker.h"
#include "tests/support/port_config.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

PortConfig at(const std::string& path) {
    return config_for(DevicePath{path});
}

class DevicePathPort : public ::testing::Test {
  protected:
    PtyInstrument instrument;
    TempDir dir;
    QtTicker ticker;
    SerialPort port{ticker, system_local_time};
};

TEST_F(DevicePathPort, OpensTheDeviceGivenInsteadOfTheComNumbers) {
    ASSERT_EQ(port.open(at(instrument.slave_path())).number, 0);
    EXPECT_EQ(port.where(), instrument.slave_path());
    ASSERT_TRUE(instrument.write_all("ab"));
    std::string got;
    for (int i = 0; i < 1000 && got.size() < 2; ++i) {
        got += port.read(0).bytes;
        ::usleep(1000);
    }
    EXPECT_EQ(got, "ab");
}

TEST_F(DevicePathPort, ALinkToTheDeviceIsFollowed) {
    // As a by-id link leads to its adapter's device.
    const std::string link = dir.file("by-id-adapter");
    ASSERT_EQ(::symlink(instrument.slave_path().c_str(), link.c_str()), 0);
    EXPECT_EQ(port.open(at(link)).number, 0);
    EXPECT_EQ(port.where(), link);
}

TEST_F(DevicePathPort, OpeningIsExclusiveAsForAComNumber) {
    ASSERT_EQ(port.open(at(instrument.slave_path())).number, 0);
    SerialPort second(ticker, system_local_time);
    EXPECT_EQ(second.open(at(instrument.slave_path())).number, port_error::kBusy);
    EXPECT_FALSE(second.is_open());
}

TEST_F(DevicePathPort, WhatIsNoSerialLineIsNoPort) {
    const std::string file = dir.file("not-a-line");
    write_file(file, "text");
    for (const std::string& path : {file, dir.file("nothing-here"), dir.path()}) {
        SCOPED_TRACE(path);
        SerialPort other(ticker, system_local_time);
        EXPECT_NE(other.open(at(path)).number, 0);
        EXPECT_FALSE(other.is_open());
    }
}

// A device path and a COM number are two locations: the one given is the one opened.
TEST_F(DevicePathPort, TheLocationGivenIsTheOneOpened) {
    ASSERT_EQ(port.open(at(instrument.slave_path())).number, 0);
    EXPECT_EQ(port.open(config_for(ComPort{200})).number, port_error::kNoSuchPort);
    EXPECT_EQ(port.where(), port_device_path(200));
    EXPECT_FALSE(port.is_open());
    ASSERT_EQ(port.open(at(instrument.slave_path())).number, 0);
    EXPECT_EQ(port.where(), instrument.slave_path());
    EXPECT_EQ(port.device_of(DevicePath{"/dev/serial/by-id/usb-Bench_Meter-if00"}),
              "/dev/serial/by-id/usb-Bench_Meter-if00");
    EXPECT_EQ(port.device_of(ComPort{4}), port_device_path(4));
    EXPECT_EQ(port.device_of(NetworkAddress{"tcp", "127.0.0.1", 4001}), "");
}

}  // namespace
}  // namespace sorvanta::test
