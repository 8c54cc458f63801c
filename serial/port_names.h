// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/port.h"

namespace sorvanta {

// The per-user configuration directory: $XDG_CONFIG_HOME/sorvanta, or ~/.config/sorvanta when
// XDG_CONFIG_HOME is unset or not absolute. Empty when neither XDG_CONFIG_HOME nor HOME gives a
// directory.
[[nodiscard]] std::string config_directory();

// The per-user directory of COM aliases: "ports" in config_directory(); empty when that is.
[[nodiscard]] std::string ports_directory();

// Where the alias of COM<com_port> lives (whether or not it exists); empty when there is no
// ports directory or the number is not a port number.
[[nodiscard]] std::string port_alias_path(std::int16_t com_port);

// The path opened for COM<com_port>: its alias when anything stands at the alias path (even a
// broken link, so a stale alias fails visibly instead of falling through to a real port) or
// the alias path cannot be looked at, otherwise the traditional device /dev/ttyS<n-1>, under
// device_root ("/" for this machine; tests give a device tree of their own). Empty for numbers
// below 1.
[[nodiscard]] std::string port_device_path(std::int16_t com_port,
                                           const std::string& device_root = "/");

// The device a port location leads to now: a COM number's port_device_path under device_root, a
// device path as it is; empty for a network address, which is no device, and for a COM number
// that names no port.
[[nodiscard]] std::string device_path(const PortLocation& port,
                                      const std::string& device_root = "/");

}  // namespace sorvanta
