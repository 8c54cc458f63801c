// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// How often a request goes to an instrument, as the settings file, the logger's --every and the
// Setting window write it: seconds in decimal, "0.2", "1", "86400".
namespace sorvanta {

inline constexpr std::chrono::milliseconds kShortestRequestInterval{100};
inline constexpr std::chrono::milliseconds kLongestRequestInterval = std::chrono::hours(24);

// The interval a text gives: digits, and after a point at most three more (a millisecond is the
// finest step), from kShortestRequestInterval to kLongestRequestInterval. Nothing for anything
// else ("0.05", "1e3", "-1", " 1", "0,2", "0.0001").
[[nodiscard]] std::optional<std::chrono::milliseconds> request_interval_of(std::string_view text);

// The shortest text request_interval_of reads back as `interval`: "0.2", "0.25", "1", "86400".
[[nodiscard]] std::string request_interval_text(std::chrono::milliseconds interval);

}  // namespace sorvanta
