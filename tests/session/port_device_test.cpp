// SPDX-License-Identifier: GPL-3.0-or-later
// A device path given as the port in the settings file gets a COM number at the window's start,
// as a device chosen from the Setting window's port list does at Close.
#include "session/port_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

namespace fs = std::filesystem;

class PortDevice : public ::testing::Test {
  protected:
    [[nodiscard]] std::string alias(int n) const { return ports + "/com" + std::to_string(n); }

    TempDir config;
    const std::string ports = config.file("sorvanta/ports");
    // Nothing is looked up on the machine itself.
    TempDir no_devices;
    RecordingWindow window;
    const std::string adapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0";
};

TEST_F(PortDevice, GetsTheFirstFreeComNumberAndKeepsIt) {
    kvtm37_def settings;
    settings.port_device = adapter;
    const kvtm37_def first = with_com_number(settings, window, ports, no_devices.path());
    EXPECT_EQ(first.com_port, 6);
    EXPECT_EQ(first.port_device, "");
    EXPECT_EQ(fs::read_symlink(alias(6)), adapter);

    // The next start finds the number the alias gives, and makes no other.
    const kvtm37_def again = with_com_number(settings, window, ports, no_devices.path());
    EXPECT_EQ(again.com_port, 6);
    EXPECT_FALSE(fs::exists(fs::symlink_status(alias(7))));
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(PortDevice, ComNumberGivenIsLeftAsItIs) {
    kvtm37_def settings;
    settings.com_port = 3;
    EXPECT_EQ(with_com_number(settings, window, ports, no_devices.path()), settings);
    EXPECT_FALSE(fs::exists(ports));
}

TEST_F(PortDevice, NoNumberToGiveIsToldAndThePortStaysAsItWas) {
    write_file(config.file("sorvanta"), "a file where the directory would be");
    kvtm37_def settings;
    settings.port_device = adapter;
    const kvtm37_def after = with_com_number(settings, window, ports, no_devices.path());
    EXPECT_EQ(after.com_port, 1);
    EXPECT_EQ(after.port_device, "");
    EXPECT_EQ(window.messages,
              std::vector<std::string>{"Unable to give " + adapter + " a COM number.  20"});
}

}  // namespace
}  // namespace sorvanta::test
