// SPDX-License-Identifier: GPL-3.0-or-later
// A device path given as the port in the settings file gets a COM number at the window's start,
// as a device chosen from the Setting window's port list does at Close.
#include "serial/port_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_devices.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

namespace fs = std::filesystem;

class PortDevice : public ::testing::Test {
  protected:
    [[nodiscard]] std::string alias(int n) const { return ports + "/com" + std::to_string(n); }
    // with_com_number, what the user is to be told of it added to `messages`.
    [[nodiscard]] Settings numbered(const Settings& settings, const PortDirectory& present) {
        std::optional<Message> failure;
        Settings after = with_com_number(settings, failure, present);
        if (failure) {
            messages.push_back(failure->text);
        }
        return after;
    }

    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    const std::string ports = config.file("sorvanta/ports");
    // Nothing is looked up on the machine itself.
    TempDir no_devices;
    const PortDirectory directory{no_devices.path()};
    std::vector<std::string> messages;
    const std::string adapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0";
};

TEST_F(PortDevice, GetsTheFirstFreeComNumberAndKeepsIt) {
    Settings settings;
    settings.port = DevicePath{adapter};
    const Settings first = numbered(settings, directory);
    EXPECT_EQ(first.port, PortLocation{ComPort{6}});
    EXPECT_EQ(fs::read_symlink(alias(6)), adapter);

    // The next start finds the number the alias gives, and makes no other.
    const Settings again = numbered(settings, directory);
    EXPECT_EQ(again.port, PortLocation{ComPort{6}});
    EXPECT_FALSE(fs::exists(fs::symlink_status(alias(7))));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PortDevice, ComNumberGivenIsLeftAsItIs) {
    Settings settings;
    settings.port = ComPort{3};
    EXPECT_EQ(numbered(settings, directory), settings);
    EXPECT_FALSE(fs::exists(ports));
}

TEST_F(PortDevice, NoNumberToGiveIsToldAndThePortStaysAsItWas) {
    write_file(config.file("sorvanta"), "a file where the directory would be");
    Settings settings;
    settings.port = DevicePath{adapter};
    const Settings after = numbered(settings, directory);
    EXPECT_EQ(after.port, PortLocation{ComPort{1}});
    EXPECT_EQ(messages,
              std::vector<std::string>{"Unable to give " + adapter + " a COM number.  20"});
}

// A device that is present is the one the port list offers: its readable name in the message,
// and a serial port of the machine keeps its traditional number without an alias.
TEST_F(PortDevice, PresentDeviceIsTheOneThePortListOffers) {
    FakeDevices devices;
    devices.add_node("ttyUSB0");
    devices.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", "ttyUSB0");
    devices.add_uart("ttyS1", "4");
    const PortDirectory present{devices.root(), FakeDevices::device_test()};

    Settings settings;
    settings.port = DevicePath{devices.dev("ttyS1")};
    EXPECT_EQ(numbered(settings, present).port, PortLocation{ComPort{2}});
    EXPECT_FALSE(fs::exists(ports));

    write_file(config.file("sorvanta"), "a file where the directory would be");
    settings.port = DevicePath{devices.by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0")};
    EXPECT_EQ(numbered(settings, present).port, PortLocation{ComPort{1}});
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "Unable to give FTDI FT232R USB UART A10KZ3 (ttyUSB0) a COM number.  20"});
}

}  // namespace
}  // namespace sorvanta::test
