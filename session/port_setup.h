// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/port.h"
#include "core/session_events.h"
#include "core/settings.h"

namespace sorvanta {

// The speed text as a number of bits a second: a whole number above 0 in decimal digits that a
// 32-bit number holds ("009600" too). Anything else (no speed, "96OO", " 9600", "0") is none.
[[nodiscard]] std::optional<std::uint32_t> speed_of(std::string_view text);

// What a run of the settings opens: the port, the speed and the line format; or, for a speed
// text that is no speed, the failure 22, which the line would give such a text.
[[nodiscard]] std::variant<PortConfig, PortError> port_config(const Settings& settings);

// Opens the port with the config of the settings. A speed text that is no speed fails before
// the line is opened at all: at the speed it had before it would make garbage records. Returns
// the failure's message, nothing when the port opened: "Error : <COM<n>> <number>" with what it
// means for the device the number leads to below it, or "Error : <<device>> <number>" for a
// device given by its path. The caller goes on whether or not the port opened. The failure's
// number also goes to `failure`, when given.
[[nodiscard]] std::optional<Message> set_up_port(Port& port, const Settings& settings,
                                                 PortError* failure = nullptr);

// The box of a START whose port did not open: the set-up's message with, below its advice, how
// the attempt ends: by STOP, or, for a port that is not there and is looked for (`awaited`),
// by its opening when it appears, or STOP.
[[nodiscard]] Message failed_start_message(Message failure, bool awaited);

// The message for a failure of the port the settings name, as set_up_port gives it; a device
// server's "Error : <rfc2217://host:4001> 111" with what the number means for the address below
// it, for an opening that failed after open() had returned too.
[[nodiscard]] Message port_failure(const Settings& settings, PortError failure);

// The device a run opens: the device path given, else where the COM number leads; nothing for a
// device server's address.
[[nodiscard]] std::string port_path(const Settings& state);

}  // namespace sorvanta
