// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_aliases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/fake_devices.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

namespace fs = std::filesystem;

// One USB adapter known by id and a real second UART, with a ports directory of their own.
class PortAliases : public testing::Test {
  protected:
    PortAliases() {
        devices.add_node("ttyUSB0");
        devices.add_node("ttyUSB1");
        devices.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", "ttyUSB0");
        devices.add_uart("ttyS1", "4");
        adapter = {devices.by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"),
                   "FTDI FT232R USB UART A10KZ3 (ttyUSB0)", std::nullopt};
        uart = {devices.dev("ttyS1"), test::FakeDevices::shown("ttyS1"), 2};
    }

    std::string alias(int n) const { return ports + "/com" + std::to_string(n); }
    std::string link_of(int n) const { return fs::read_symlink(alias(n)).string(); }
    void link(int n, const std::string& target) {
        fs::create_directories(ports);
        fs::create_symlink(target, alias(n));
    }

    test::FakeDevices devices;
    test::TempDir config;
    const std::string ports = config.file("sorvanta/ports");
    SerialDevice adapter;
    SerialDevice uart;
};

TEST_F(PortAliases, FirstChoiceMakesComSixToTheByIdLinkAndTheNextReusesIt) {
    EXPECT_EQ(com_number_of(ports, adapter), std::nullopt);
    const ComNumber first = give_com_number(ports, adapter);  // the ports directory is made
    EXPECT_EQ(first.com_port, 6);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(link_of(6), adapter.path);

    const ComNumber again = give_com_number(ports, adapter);
    EXPECT_EQ(again.com_port, 6);
    EXPECT_FALSE(fs::exists(fs::symlink_status(alias(7))));
    EXPECT_EQ(com_number_of(ports, adapter), 6);
}

TEST_F(PortAliases, NamesTakenByAnythingElseAreNotFree) {
    fs::create_directories(ports);
    test::write_file(alias(6), "a file the user keeps here");
    link(7, config.file("gone"));                          // broken
    link(8, devices.dev("ttyUSB1"));                       // another device
    link(10, test::FakeDevices::machine_node("ttyUSB0"));  // not ours either: outside this tree
    test::write_file(ports + "/com9x", "");                // no COM number

    EXPECT_EQ(give_com_number(ports, adapter).com_port, 9);
    EXPECT_EQ(link_of(9), adapter.path);
    EXPECT_EQ(test::read_file(alias(6)), "a file the user keeps here");
    EXPECT_EQ(link_of(7), config.file("gone"));
    EXPECT_EQ(link_of(8), devices.dev("ttyUSB1"));
}

TEST_F(PortAliases, AnAliasTheUserMadeGivesTheNumber) {
    struct Case {
        const char* name;
        int number;
        std::string target;
    } cases[] = {
        // The by-id link itself, as the README shows, even at a fixed choice's number.
        {"ByIdAtThree", 3, adapter.path},
        // The kernel's name of the adapter: it reaches the adapter today.
        {"KernelName", 4, devices.dev("ttyUSB0")},
        // A relative link to a link of the user's own that leads to the adapter.
        {"RelativeChain", 12, "../my-adapter"},
    };
    fs::create_directories(config.file("sorvanta"));
    fs::create_symlink(adapter.path, config.file("sorvanta/my-adapter"));
    for (const Case& c : cases) {
        fs::remove_all(ports);
        link(c.number, c.target);
        EXPECT_EQ(give_com_number(ports, adapter).com_port, c.number) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(alias(6)))) << c.name;
    }
}

TEST_F(PortAliases, AnAliasNamingTheLinkWinsOverOneThatOnlyReachesTheDevice) {
    link(4, devices.dev("ttyUSB0"));
    link(9, adapter.path);
    EXPECT_EQ(com_number_of(ports, adapter), 9);
}

TEST_F(PortAliases, ARealUartKeepsItsTraditionalNumberWhileNoAliasTakesIt) {
    EXPECT_EQ(give_com_number(ports, uart).com_port, 2);
    EXPECT_FALSE(fs::exists(ports));  // nothing made

    link(2, devices.dev("ttyUSB1"));  // COM2 now leads elsewhere
    EXPECT_EQ(give_com_number(ports, uart).com_port, 6);
    EXPECT_EQ(link_of(6), uart.path);
}

TEST_F(PortAliases, NoNumberWhenTheAliasCannotBeMade) {
    EXPECT_EQ(give_com_number("", adapter).error, ENOENT);  // no home to keep aliases in

    test::write_file(config.file("sorvanta"), "a file where the directory would go");
    const ComNumber blocked = give_com_number(ports, adapter);
    EXPECT_EQ(blocked.com_port, 0);
    EXPECT_NE(blocked.error, 0);
}

}  // namespace
}  // namespace sorvanta
