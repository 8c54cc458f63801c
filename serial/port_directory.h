// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session_events.h"

namespace sorvanta {

// A serial device that is present, as the Settings window's port list offers it.
struct PortDevice {
    // What an alias to it names, and what tells it apart from one look to the next.
    std::string path;
    // Its readable name, on one line: "FTDI FT232R USB UART A10KZ3 (ttyUSB0)", "/dev/ttyACM0".
    std::string name;
    // Its entry in the port list: the name, after "COMn: " when a COM number reaches it now.
    std::string entry;
    // The COM number that reaches it without an alias, by the traditional PC numbering.
    std::optional<std::int16_t> traditional_com;

    friend bool operator==(const PortDevice&, const PortDevice&) = default;
};

// The serial devices present and the COM numbers they get, for the Settings window: what it
// needs of the serial component's device list and COM aliases, and nothing more.
class PortDirectory {
  public:
    // Whether a path, links followed, is a character device.
    using CharacterDeviceTest = bool (*)(const std::string& path);

    // The devices under device_root ("/": this machine's; tests build a tree of their own).
    // is_device tells character devices apart; nullptr asks the system, as a machine's own
    // tree needs.
    explicit PortDirectory(std::string device_root = "/", CharacterDeviceTest is_device = nullptr);

    // The devices present now, in the order the list offers them.
    [[nodiscard]] std::vector<PortDevice> devices() const;

    // The directories whose entries devices() reads, parents first: a watch on them sees every
    // device come and go. Some may not exist yet.
    [[nodiscard]] std::vector<std::string> watched_directories() const;

    // The COM number a device gets, at the Settings window's Close or for a device path given
    // at start: the one it has, else one given (an alias made) now. When no number can be
    // given, there is none and `failure` says why, for the user.
    [[nodiscard]] std::optional<std::int16_t> com_number(const PortDevice& device,
                                                         std::optional<Message>& failure) const;

  private:
    std::string device_root_;
    CharacterDeviceTest is_device_;
};

// A device's name as it is shown: UTF-8 with each control character, line or paragraph
// separator and invalid byte replaced by U+FFFD, so that a name is always one row of a list and
// one line of a message.
[[nodiscard]] std::string one_line_name(std::string_view name);

}  // namespace sorvanta
