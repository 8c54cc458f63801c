// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvanta {

enum class LineParity : char { kNone = 'N', kEven = 'E', kOdd = 'O', kMark = 'M', kSpace = 'S' };
enum class StopBits { kOne, kOneAndHalf, kTwo };

// What a settings text asks of the line.
struct LineMode {
    std::uint32_t speed = 9600;  // bits per second, any whole number
    LineParity parity = LineParity::kNone;
    int data_bits = 8;
    StopBits stop_bits = StopBits::kOne;

    friend bool operator==(const LineMode&, const LineMode&) = default;
};

// Reads "<speed>,<parity>,<data bits>,<stop bits>", e.g. "14400,N,8,1": the speed a positive
// whole number in decimal digits, parity one of N E O M S (either case), 5 to 8 data bits, 1,
// 1.5 or 2 stop bits. Anything else (no speed, "96OO", a zero speed, a missing field) is
// nullopt.
[[nodiscard]] std::optional<LineMode> parse_settings(std::string_view text);

}  // namespace sorvanta
