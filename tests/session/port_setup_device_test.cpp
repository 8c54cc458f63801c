// SPDX-License-Identifier: GPL-3.0-or-later
// Each run's port set-up for a port given by its device path, and what the label says of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/comm_control.h"
#include "core/texts.h"
#include "pty/pty_instrument.h"
#include "serial/port_names.h"
#include "serial/serial_port.h"
#include "session/port_events.h"
#include "session/port_setup.h"
#include "tests/support/recording_listener.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

TEST(InitCommDevice, OpensTheDevicePathGiven) {
    PtyInstrument instrument;
    Settings state;
    state.com_port = 200;  // names no device: only the path can have opened the line
    state.port_device = instrument.slave_path();
    SerialPort port;
    RecordingObservers window;
    set_up_port(port, state, window);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.DevicePath(), instrument.slave_path());
}

TEST(InitCommDevice, AFailureNamesTheDevice) {
    TempDir dir;
    Settings state;
    state.port_device = dir.file("ttyUSB-unplugged");
    SerialPort port;
    RecordingObservers window;
    set_up_port(port, state, window);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Error : <" + state.port_device + "> 2"});
    EXPECT_FALSE(port.PortOpen());
}

TEST(InitCommDevice, AComNumberAgainLeavesTheDeviceOfTheRunBefore) {
    PtyInstrument instrument;
    Settings state;
    state.port_device = instrument.slave_path();
    SerialPort port;
    RecordingObservers window;
    set_up_port(port, state, window);
    ASSERT_EQ(port.PortOpen(false), 0);
    state.port_device.clear();
    state.com_port = 200;
    set_up_port(port, state, window);
    EXPECT_EQ(port.DevicePath(), port_device_path(200));
    EXPECT_EQ(window.messages.back(), "Error : <COM200> 2");
}

TEST(PortPath, IsTheDeviceGivenOrWhereTheComNumberLeads) {
    Settings state;
    state.com_port = 7;
    EXPECT_EQ(port_path(state), port_device_path(7));
    state.port_device = "/dev/serial/by-id/usb-X-if00-port0";
    EXPECT_EQ(port_path(state), "/dev/serial/by-id/usb-X-if00-port0");
}

TEST(PortLabelCaption, NamesTheComNumberOrTheDevice) {
    Settings state;
    state.com_port = 6;
    EXPECT_EQ(port_label_caption(state, text::kFramingErrorDetected),
              "Com6 : Framing error detected");
    state.port_device = "/dev/ttyUSB0";
    EXPECT_EQ(port_label_caption(state, text::kDisconnectionDetected),
              "/dev/ttyUSB0 : Disconnection detected");
}

}  // namespace
}  // namespace sorvanta::test
