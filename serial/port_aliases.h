// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "serial/serial_devices.h"

namespace sorvanta {

// The COM number that reaches device now, through the aliases in ports_dir (see
// ports_directory()): the lowest comN whose link names the device's path, else the lowest
// whose link leads to the same device, else its traditional number while no alias stands at
// that number. Nothing when no number reaches it.
[[nodiscard]] std::optional<std::int16_t> com_number_of(const std::string& ports_dir,
                                                        const SerialDevice& device);

// The first COM number given to devices by an alias: COM1-COM5 are the fixed choices.
inline constexpr std::int16_t kFirstDeviceCom = 6;

struct ComNumber {
    std::int16_t com_port = 0;  // 0 when none could be given
    int error = 0;              // errno then
};

// A COM number for device: the one it already has (com_number_of), else a new alias comN to
// its path under the first free number from kFirstDeviceCom on. A number is free only when
// nothing at all stands at its alias path: an alias, a broken link or a file that is there is
// never replaced or removed. The ports directory is made when missing.
[[nodiscard]] ComNumber give_com_number(const std::string& ports_dir, const SerialDevice& device);

}  // namespace sorvanta
