// SPDX-License-Identifier: GPL-3.0-or-later
// Each run's port set-up for a port given by its device path, and what the label says of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/texts.h"
#include "pty/pty_instrument.h"
#include "serial/port_names.h"
#include "serial/serial_port.h"
#include "session/port_events.h"
#include "session/port_setup.h"
#include "session/qt_ticker.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

class PortSetupDevice : public ::testing::Test {
  protected:
    QtTicker ticker;
    SerialPort port{ticker, system_local_time};
};

TEST_F(PortSetupDevice, OpensTheDevicePathGiven) {
    PtyInstrument instrument;
    Settings state;
    state.port = DevicePath{instrument.slave_path()};
    EXPECT_EQ(set_up_port(port, state), std::nullopt);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(port.where(), instrument.slave_path());
}

TEST_F(PortSetupDevice, AFailureNamesTheDevice) {
    TempDir dir;
    Settings state;
    const std::string device = dir.file("ttyUSB-unplugged");
    state.port = DevicePath{device};
    const auto failure = set_up_port(port, state);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Error : <" + device + "> 2");
    EXPECT_FALSE(port.is_open());
}

TEST_F(PortSetupDevice, AComNumberAgainLeavesTheDeviceOfTheRunBefore) {
    PtyInstrument instrument;
    Settings state;
    state.port = DevicePath{instrument.slave_path()};
    ASSERT_EQ(set_up_port(port, state), std::nullopt);
    port.close();
    state.port = ComPort{200};
    const auto failure = set_up_port(port, state);
    EXPECT_EQ(port.where(), port_device_path(200));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Error : <COM200> 2");
}

TEST(PortPath, IsTheDeviceGivenOrWhereTheComNumberLeads) {
    Settings state;
    state.port = ComPort{7};
    EXPECT_EQ(port_path(state), port_device_path(7));
    state.port = DevicePath{"/dev/serial/by-id/usb-X-if00-port0"};
    EXPECT_EQ(port_path(state), "/dev/serial/by-id/usb-X-if00-port0");
}

TEST(PortLabelCaption, NamesTheComNumberOrTheDevice) {
    Settings state;
    state.port = ComPort{6};
    EXPECT_EQ(port_label_caption(state, text::kFramingErrorDetected),
              "Com6 : Framing error detected");
    state.port = DevicePath{"/dev/ttyXYZ0"};
    EXPECT_EQ(port_label_caption(state, text::kDisconnectionDetected),
              "/dev/ttyXYZ0 : Disconnection detected");
}

}  // namespace
}  // namespace sorvanta::test
