// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace sorvanta::port_error {

// The failure numbers the serial component hands out. They are errno values, so a user who
// sees "Error : <COM1> 16" can look the number up.
inline constexpr int kNoSuchPort = 2;        // ENOENT: no alias, no device
inline constexpr int kIo = 5;                // EIO: the line failed, or the port is not open
inline constexpr int kNoPermission = 13;     // EACCES
inline constexpr int kBusy = 16;             // EBUSY: open elsewhere
inline constexpr int kNotASerialLine = 19;   // ENODEV: what the path leads to is no serial
                                             // line (a file, /dev/tty, /dev/null)
inline constexpr int kInvalidSettings = 22;  // EINVAL: a value the component cannot take

// The one place where a system errno becomes one of the numbers above.
[[nodiscard]] int from_errno(int err);

}  // namespace sorvanta::port_error
