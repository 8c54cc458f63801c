// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/demo_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace sorvanta::demo {

// Produces the text side of the demo: simulated weights, the line that carries a weight, and a
// readable form of raw bytes. WeightWalk::next supplies the grams, balance_line formats them, and
// visible is for printing, not for sending.
std::string balance_line(double grams, const LineStyle& style) {
    constexpr double kLimit = 9999.999;  // four digits before the point
    // Rounding comes before clamping: 9999.9996 rounds to 10000, which is then held at 9999.999
    // and keeps the field nine characters wide.
    const double shown = std::clamp(std::round(grams * 1000.0) / 1000.0, -kLimit, kLimit);
    std::array<char, 32> field{};
    std::snprintf(field.data(), field.size(), "%+09.3f", shown);
    std::string line;
    if (style.control_chars) {
        line += '\x02';
    }
    line += "ST,";
    line += field.data();
    line += " g";
    if (style.control_chars) {
        line += '\x03';
    }
    line += style.bare_cr ? "\r" : "\r\n";
    return line;
}

std::string visible(std::string_view bytes) {
    static constexpr std::array<const char*, 32> kNames = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is the index into kNames, so the table's order matters.
        if (byte < kNames.size()) {
            shown += '<';
            shown += kNames[byte];
            shown += '>';
        } else if (byte >= 0x7f) {
            std::array<char, 8> hex{};
            std::snprintf(hex.data(), hex.size(), "<%02X>", byte);
            shown += hex.data();
        } else {
            shown += c;
        }
    }
    return shown;
}

WeightWalk::WeightWalk(std::uint32_t seed) : random_(seed) {}

double WeightWalk::next() {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (unit(random_) < 0.02) {
        target_ = std::round(unit(random_) * 500.0 * 1000.0) / 1000.0;  // a new load
    }
    // Closes 30% of the gap per reading, plus noise within 0.002 g: from 100 towards 200 it goes
    // to about 130, then 151.
    value_ += (target_ - value_) * 0.3 + (unit(random_) - 0.5) * 0.004;
    return value_;
}

}  // namespace sorvanta::demo
