// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/line_mode.h"

#include <array>
#include <limits>

namespace sorvanta {

namespace {

// Turns a settings text into a LineMode by cutting it at its commas into four fields and giving
// each field a strict parser of its own. One refused field refuses the whole text, so a caller
// never sees a half-filled mode. Nothing is trimmed: a space around a field makes it invalid.
std::optional<std::uint32_t> parse_speed(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value is at most 4294967295 before the next step and the
        // 64-bit product cannot overflow; 4294967296 is refused.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<LineParity> parse_parity(std::string_view text) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    switch (text[0]) {
        case 'N':
        case 'n':
            return LineParity::kNone;
        case 'E':
        case 'e':
            return LineParity::kEven;
        case 'O':
        case 'o':
            return LineParity::kOdd;
        case 'M':
        case 'm':
            return LineParity::kMark;
        case 'S':
        case 's':
            return LineParity::kSpace;
        default:
            return std::nullopt;
    }
}

std::optional<int> parse_data_bits(std::string_view text) {
    if (text.size() != 1 || text[0] < '5' || text[0] > '8') {
        return std::nullopt;
    }
    return text[0] - '0';
}

// Compared as text, so "1.50" and "2.0" are refused.
std::optional<StopBits> parse_stop_bits(std::string_view text) {
    if (text == "1") {
        return StopBits::kOne;
    }
    if (text == "1.5") {
        return StopBits::kOneAndHalf;
    }
    if (text == "2") {
        return StopBits::kTwo;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LineMode> parse_settings(std::string_view text) {
    std::array<std::string_view, 4> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t comma = text.find(',', start);
        const bool last = i + 1 == fields.size();
        // Each field but the last must end at a comma, and the last must not. "9600,N,8" fails at
        // i = 2, where no comma is left; "9600,N,8,1,x" fails at i = 3, where one is.
        if (last != (comma == std::string_view::npos)) {
            return std::nullopt;  // too few or too many fields
        }
        fields[i] = text.substr(start, last ? std::string_view::npos : comma - start);
        // After the last field comma is npos and start wraps to 0, but the loop ends before it is
        // used.
        start = comma + 1;
    }
    const auto speed = parse_speed(fields[0]);
    const auto parity = parse_parity(fields[1]);
    const auto data_bits = parse_data_bits(fields[2]);
    const auto stop_bits = parse_stop_bits(fields[3]);
    if (!speed || !parity || !data_bits || !stop_bits) {
        return std::nullopt;
    }
    return LineMode{*speed, *parity, *data_bits, *stop_bits};
}

}  // namespace sorvanta
