// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanta {

// A serial device that is present, as the Settings window offers it.
struct SerialDevice {
    // What an alias points at: the adapter's link in /dev/serial/by-id where there is one, so
    // the COM number follows the adapter whatever name the kernel gives it next time, else the
    // device itself.
    std::string path;
    // Readable: "FTDI FT232R USB UART A10KZ3 (ttyUSB0)" from the by-id link, else the device
    // ("/dev/ttyACM0").
    std::string name;
    // The COM number that reaches it without an alias: n for /dev/ttyS<n-1>, by the
    // traditional PC numbering.
    std::optional<std::int16_t> traditional_com;

    friend bool operator==(const SerialDevice&, const SerialDevice&) = default;
};

// Whether path, links followed, is a character device, as every serial line is.
using CharacterDeviceTest = bool (*)(const std::string& path);
[[nodiscard]] bool is_character_device(const std::string& path);

// The serial devices present under root ("/" for this machine; tests build a tree of their
// own, sys/ beside dev/): USB adapters from dev/serial/by-id in name order, then ttyACM* and
// ttyUSB* that no by-id link names, then ttyS* that have a real UART behind them (sysfs type
// not 0). Only character devices are offered (is_device tells them), so a link or a name that
// leads to a plain file never is. A tty the console uses (system_console_ttys) is never
// offered: opening it would take the console's line. Only names, links and node types are
// looked at; no device is opened.
[[nodiscard]] std::vector<SerialDevice> present_serial_devices(
    const std::string& root, CharacterDeviceTest is_device = is_character_device);

// The directories under root whose entries make up present_serial_devices: dev, dev/serial
// and dev/serial/by-id, parents first. The last two come and go with the first USB adapter.
[[nodiscard]] std::vector<std::string> serial_device_directories(const std::string& root);

// The readable part of a by-id link name: "usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0" is
// "FTDI FT232R USB UART A10KZ3".
[[nodiscard]] std::string readable_adapter_name(std::string_view by_id_name);

}  // namespace sorvanta
