// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/session_events.h"

// The texts of publishing to a broker: its failures as message boxes (a message and what to do
// about it), its state for the window, and the lines the logger writes on standard error.
namespace sorvanta::text {

// 1234567 as "1,234,567".
[[nodiscard]] std::string grouped(std::uint64_t number);

// Where publishing stands, for the window: "Publishing to <host>: 0 behind",
// "Connecting to <host>: 12 behind", "Broker away: 1,234 behind".
[[nodiscard]] std::string publishing_state(std::string_view host, std::uint64_t behind);
[[nodiscard]] std::string connecting_state(std::string_view host, std::uint64_t behind);
[[nodiscard]] std::string broker_away_state(std::uint64_t behind);

// The logger's lines, after its own "sorvanta-logger: ": "MQTT broker <host> away (<why>):
// 1,234 records behind, kept in the data files" and "MQTT broker <host> back: 1,234 records
// caught up".
[[nodiscard]] std::string broker_away_line(std::string_view host, std::string_view why,
                                           std::uint64_t behind);
[[nodiscard]] std::string broker_back_line(std::string_view host, std::uint64_t caught_up);

// A failure as the logger's one line on standard error: the message and what to do.
[[nodiscard]] std::string failure_line(const Message& message);

// The credentials file.
[[nodiscard]] Message credentials_unreadable(std::string_view path, int failure);
[[nodiscard]] Message credentials_open_to_others(std::string_view path);
[[nodiscard]] Message credentials_not_owned(std::string_view path);
[[nodiscard]] Message credentials_not_regular(std::string_view path);
// `what`: "has no username= line", "has no password= line", "line 3 is neither username= nor
// password=".
[[nodiscard]] Message credentials_malformed(std::string_view path, std::string_view what);

// The broker refused or broke the connection for a reason that waiting will not mend.
[[nodiscard]] Message login_refused(std::string_view host, std::string_view credentials_path);
[[nodiscard]] Message login_not_authorised(std::string_view host,
                                           std::string_view credentials_path);
[[nodiscard]] Message broker_refused(std::string_view host, std::string_view reason);
[[nodiscard]] Message tls_failed(std::string_view host, std::string_view detail);
// A TLS file given in the settings that the library would not take.
[[nodiscard]] Message tls_files_refused(std::string_view detail);
// The broker's host name could not be looked up.
[[nodiscard]] Message broker_not_found(std::string_view host, std::string_view why);

// The publishing position.
[[nodiscard]] Message position_busy(std::string_view path);
[[nodiscard]] Message position_unusable(std::string_view path, int failure);

}  // namespace sorvanta::text
