// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_text.h"

#include <algorithm>
#include <array>

namespace sorvanta::monitor_text {

namespace {

// Turns monitor lines into display strings, either as text with control characters named or as hex
// rows with a character column. text_row() and hex_row() share head() for the time and direction,
// so both views line up at the start. shown_bytes() uses utf8_length() to tell whole characters
// from stray bytes, and contains() searches a finished row. No state is kept between calls. This
// table is indexed by the byte's value, so its order matters.
constexpr std::array<std::string_view, 32> kControlNames{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

constexpr char kHexDigits[] = "0123456789ABCDEF";

void two_digits(std::string& to, unsigned value) {
    to += static_cast<char>('0' + value / 10 % 10);
    to += static_cast<char>('0' + value % 10);
}

void hex_byte(std::string& to, unsigned char byte) {
    to += kHexDigits[byte >> 4];
    to += kHexDigits[byte & 0x0F];
}

// The length of the UTF-8 character that starts at `at`, or 0 when none does: overlong forms,
// surrogates and values past U+10FFFF are no characters.
std::size_t utf8_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned lowest = 0;
    // C0 and C1 could only begin overlong forms, so they are left out here and two-byte characters
    // need no lowest value.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    // The mask keeps the lead byte's value bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2
    // 82 AC the value goes 0x2, 0x82, 0x20AC.
    unsigned value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and ED A0 80 to the surrogate D800; both are refused.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void head(std::string& to, const MonitorLine& line) {
    to += time_text(line.at);
    to += ' ';
    to += direction_tag(line.direction);
    to += ' ';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string time_text(const LocalTime& at) {
    std::string text;
    text.reserve(12);
    two_digits(text, at.hour);
    text += ':';
    two_digits(text, at.minute);
    text += ':';
    two_digits(text, at.second);
    text += '.';
    // The hundreds digit comes first, then the remainder in two digits: 45 ms is written as "045".
    text += static_cast<char>('0' + at.millisecond / 100 % 10);
    two_digits(text, at.millisecond % 100);
    return text;
}

std::string_view direction_tag(MonitorDirection direction) {
    switch (direction) {
        case MonitorDirection::kReceived:
            return "RX";
        case MonitorDirection::kSent:
            return "TX";
        case MonitorDirection::kEvent:
            break;
    }
    return "--";
}

std::string shown_bytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < kControlNames.size()) {
            text += '<';
            text += kControlNames[byte];
            text += '>';
            ++i;
        } else if (byte == 0x7F) {
            text += "<DEL>";
            ++i;
        } else if (byte < 0x80) {
            text += static_cast<char>(byte);
            ++i;
        } else if (const std::size_t length = utf8_length(bytes, i); length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text += "<x";
            hex_byte(text, byte);
            text += '>';
            // Only one byte is passed over, so decoding resumes at the next: E2 82 0D shows as
            // <xE2><x82><CR>.
            ++i;
        }
    }
    return text;
}

std::string text_row(const MonitorLine& line) {
    std::string row;
    head(row, line);
    // An event's text is the program's own and goes in as it is, without naming control
    // characters.
    row += line.direction == MonitorDirection::kEvent ? line.bytes : shown_bytes(line.bytes);
    return row;
}

std::string hex_row(const MonitorLine& line, std::size_t row) {
    std::string text;
    if (row == 0) {
        head(text, line);
    } else {
        // The 4 stands for the tag's two letters and the space on either side of it, as head()
        // writes them: 12 + 4 = 16 blanks.
        text.assign(time_text(line.at).size() + 4, ' ');
    }
    if (line.direction == MonitorDirection::kEvent) {
        text += line.bytes;
        return text;
    }
    // Clamped because substr() throws when it starts past the end; a row beyond the line then
    // comes out with no bytes.
    const std::size_t from = std::min(row * MonitorLog::kHexBytes, line.bytes.size());
    const std::string_view bytes = std::string_view(line.bytes).substr(from, MonitorLog::kHexBytes);
    for (std::size_t i = 0; i < MonitorLog::kHexBytes; ++i) {
        if (i < bytes.size()) {
            hex_byte(text, static_cast<unsigned char>(bytes[i]));
        } else {
            // Missing bytes are padded, so the character column of a short last row starts where
            // it does on a full one: 16 * 3 columns, one extra after the eighth byte and one more
            // below.
            text += "  ";
        }
        text += i == 7 ? "  " : " ";
    }
    text += ' ';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte >= 0x20 && byte < 0x7F ? c : '.';
    }
    return text;
}

bool contains(std::string_view row, std::string_view needle) {
    // Needed for an empty row, where std::search would return the row's begin, which is also its
    // end, and so report no match.
    if (needle.empty()) {
        return true;
    }
    return std::search(row.begin(), row.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return lower(a) == lower(b); }) != row.end();
}

}  // namespace sorvanta::monitor_text
