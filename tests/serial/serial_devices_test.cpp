// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_devices.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_devices.h"

namespace sorvanta {

void PrintTo(const SerialDevice& d, std::ostream* os) {
    *os << "{" << d.path << ", " << d.name << ", "
        << (d.traditional_com ? std::to_string(*d.traditional_com) : "-") << "}";
}

namespace {

TEST(AdapterNames, ReadableFromTheByIdLink) {
    struct Case {
        const char* link;
        const char* readable;
    } cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", "FTDI FT232R USB UART A10KZ3"},
        {"usb-Arduino__www.arduino.cc__0043_85736323838351F0E1B1-if00",
         "Arduino www.arduino.cc 0043 85736323838351F0E1B1"},
        // The ports of a multi-port adapter keep what tells them apart.
        {"usb-FTDI_Quad_RS232-HS-if01-port0", "FTDI Quad RS232-HS-if01-port0"},
        {"pci-Vendor_Card_", "pci-Vendor Card"},
        {"usb-__-if00", "usb-__-if00"},  // nothing readable left: the link's own name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readable_adapter_name(c.link), c.readable) << c.link;
    }
}

// A machine with two USB adapters known by id, three without, an ACM board, a console on the
// first UART, a real second UART, and ports the driver registered with nothing behind them.
class DeviceList : public testing::Test {
  protected:
    DeviceList() {
        for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB10", "ttyACM0", "tty0",
                                 "ttyprintk", "ttyUSBx", "console"}) {
            devices.add_node(node);
        }
        devices.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", "ttyUSB1");
        devices.add_by_id("usb-Arduino__www.arduino.cc__0043_8573-if00", "ttyACM0");
        // udev has not yet removed the link of an adapter just unplugged.
        devices.add_by_id("usb-Gone_Adapter-if00-port0", "ttyUSB9");
        devices.add_uart("ttyS0", "4");
        devices.add_uart("ttyS1", "4");
        devices.add_uart("ttyS2", "0");
        devices.add_uart("ttyS3", "");
        devices.add_node("ttyS4");  // no sysfs entry: nothing says a UART is there
        devices.set_console("tty0 ttyS0");
    }

    test::FakeDevices devices;
};

TEST_F(DeviceList, AdaptersByIdThenUnnamedUsbThenRealUarts) {
    const std::vector<SerialDevice> expected{
        {devices.by_id("usb-Arduino__www.arduino.cc__0043_8573-if00"),
         "Arduino www.arduino.cc 0043 8573 (ttyACM0)", std::nullopt},
        {devices.by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"),
         "FTDI FT232R USB UART A10KZ3 (ttyUSB1)", std::nullopt},
        {devices.dev("ttyUSB0"), test::FakeDevices::shown("ttyUSB0"), std::nullopt},
        {devices.dev("ttyUSB2"), test::FakeDevices::shown("ttyUSB2"), std::nullopt},
        {devices.dev("ttyUSB10"), test::FakeDevices::shown("ttyUSB10"), std::nullopt},
        {devices.dev("ttyS1"), test::FakeDevices::shown("ttyS1"), 2},
    };
    EXPECT_EQ(present_serial_devices(devices.root(), devices.device_test()), expected);
    // A root given with a trailing slash names the same paths.
    EXPECT_EQ(present_serial_devices(devices.root() + "/", devices.device_test()), expected);
}

TEST_F(DeviceList, TheConsolesTtysAreNeverOffered) {
    // A console on a USB adapter, whether it is known by id or not.
    devices.set_console("ttyUSB1 ttyUSB2 ttyS1");
    std::vector<std::string> names;
    for (const SerialDevice& d : present_serial_devices(devices.root(), devices.device_test())) {
        names.push_back(d.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "Arduino www.arduino.cc 0043 8573 (ttyACM0)", test::FakeDevices::shown("ttyUSB0"),
                  test::FakeDevices::shown("ttyUSB10"), test::FakeDevices::shown("ttyS0")}));
}

// What stands where a device would, but is none, is never offered: a by-id link to a plain
// file, and plain files by the kernel's names.
TEST_F(DeviceList, OnlyCharacterDevicesAreOffered) {
    const std::vector<SerialDevice> before =
        present_serial_devices(devices.root(), devices.device_test());
    devices.add_file("ttyUSB3");
    devices.add_by_id("usb-Plain_File-if00-port0", "ttyUSB3");
    devices.add_file("not-a-tty");
    devices.add_by_id("usb-Another_Plain_File-if00-port0", "not-a-tty");
    devices.add_file("ttyACM1");
    std::filesystem::create_directory(devices.dev("ttyUSB4"));
    devices.add_file("ttyS5");  // with a UART behind it, as sysfs tells
    std::filesystem::create_directories(devices.root() + "/sys/class/tty/ttyS5");
    test::write_file(devices.root() + "/sys/class/tty/ttyS5/type", "4\n");
    EXPECT_EQ(present_serial_devices(devices.root(), devices.device_test()), before);
}

TEST(CharacterDevices, OnlyCharacterDevicesAreSo) {
    test::TempDir dir;
    test::write_file(dir.file("plain"), "");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("directory"));
    std::filesystem::create_symlink("/dev/null", dir.file("to-null"));
    std::filesystem::create_symlink(dir.file("plain"), dir.file("to-plain"));
    struct Case {
        std::string path;
        bool device;
    } cases[] = {
        {"/dev/null", true},          {dir.file("to-null"), true},
        {dir.file("plain"), false},   {dir.file("to-plain"), false},
        {dir.file("fifo"), false},    {dir.file("directory"), false},
        {dir.file("missing"), false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_character_device(c.path), c.device) << c.path;
    }
}

TEST(DeviceListEmpty, NoDevOrSysListsNothing) {
    test::TempDir nothing;
    EXPECT_TRUE(present_serial_devices(nothing.path()).empty());
    EXPECT_TRUE(present_serial_devices(nothing.file("missing")).empty());
}

}  // namespace
}  // namespace sorvanta
