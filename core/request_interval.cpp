// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/request_interval.h"

#include <cstdint>

namespace sorvanta {

// Turns decimal seconds into whole milliseconds and back with integer arithmetic alone, so nothing
// is rounded. Reading splits the text at the first point, checks both parts, adds up the digits
// and checks the range last. Writing strips trailing zeros.
std::optional<std::chrono::milliseconds> request_interval_of(std::string_view text) {
    constexpr int kDecimals = 3;
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        for (const char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    // Nine whole digits at most keep the sum far inside 64 bits. A second point fails as a
    // non-digit in the fraction.
    if (whole.empty() || whole.size() > 9 || !digits(whole) || !digits(fraction) ||
        fraction.size() > kDecimals || (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    std::int64_t ms = 0;
    for (const char c : whole) {
        ms = ms * 10 + (c - '0');
    }
    // Missing decimals count as zeros: "0.25" goes 0, 2, 25, 250.
    for (int i = 0; i < kDecimals; ++i) {
        ms = ms * 10 + (i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0);
    }
    const std::chrono::milliseconds interval{ms};
    if (interval < kShortestRequestInterval || interval > kLongestRequestInterval) {
        return std::nullopt;
    }
    return interval;
}

std::string request_interval_text(std::chrono::milliseconds interval) {
    const auto ms = interval.count();
    std::string text = std::to_string(ms / 1000);
    // Adding 1000 keeps leading zeros: 1050 ms leaves 50, then "1050", "050" and "05".
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += '.' + fraction;
    }
    return text;
}

}  // namespace sorvanta
