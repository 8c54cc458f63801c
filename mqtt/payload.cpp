// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/payload.h"

#include <charconv>

#include "trend/stamp_parse.h"
#include "trend/trend_time.h"

namespace sorvanta {

namespace {

// Turns one record line into a JSON object, appended member by member to a single string.
// JsonPayloads::payload splits off the stamp, settles the time, and reads value and unit from what
// remains of the line. The line, the unit and the file path pass through append_json_text, which
// steps over the bytes by the lengths sequence_at returns. The object caches one day's offsets
// between calls, so calls on the same object must not overlap.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of bytes, or of its maximal invalid
// part (at least 1) with `valid` false.
std::size_t sequence_at(std::string_view bytes, bool& valid) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Reads the first byte unchecked, so bytes must not be empty; the loop in append_json_text
    // sees to that.
    const unsigned lead = byte(0);
    valid = false;
    std::size_t length = 0;
    unsigned low = 0x80;   // the range of the second byte, which rules out overlong forms,
    unsigned high = 0xBF;  // surrogates and code points past U+10FFFF
    if (lead < 0x80) {
        valid = true;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation bytes; like
    // 0xF5 and above they end in the last branch as one invalid byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    std::size_t i = 1;
    for (; i < length && i < bytes.size(); ++i) {
        const unsigned next = byte(i);
        const bool fits = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        // The byte that does not fit is left for the next call: E2 82 41 returns 2, giving one
        // U+FFFD, and then 41 is read afresh as "A".
        if (!fits) {
            return i;
        }
    }
    // Bytes that run out early are invalid too: F0 9F at the end returns 2 of the 4 bytes wanted.
    valid = i == length;
    return i;
}

void append_control(std::string& out, unsigned char c) {
    switch (c) {
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

void append_number(std::string& out, double value) {
    char digits[32];
    // Without a format or precision, to_chars gives the shortest digits that read back as the same
    // double, with a point in every locale, as JSON needs. The longest such double takes 24
    // characters.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    if (error == std::errc{}) {
        out.append(digits, end);
    }
}

void append_field(std::string& out, std::string_view name) {
    // A size of 1 means only the opening brace is there, so the first member gets no comma,
    // whichever member that is.
    if (out.size() > 1) {
        out += ',';
    }
    out += '"';
    out += name;
    out += "\":";
}

}  // namespace

void append_json_text(std::string& out, std::string_view bytes) {
    while (!bytes.empty()) {
        bool valid = false;
        const std::size_t length = sequence_at(bytes, valid);
        if (!valid) {
            out += kReplacement;
        } else if (length == 1) {
            const auto c = static_cast<unsigned char>(bytes[0]);
            if (c < 0x20) {
                append_control(out, c);
            } else if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(c);
            }
        } else {
            out += bytes.substr(0, length);
        }
        bytes.remove_prefix(length);
    }
}

int JsonPayloads::offset_at(const LocalTime& time) {
    const CalendarDay day = day_of(time);
    // day_ and offsets_ are set together, so offsets_ holds a value whenever the days match.
    if (!day_ || *day_ != day) {
        day_ = day;
        offsets_.emplace(day);
    }
    return offsets_->at(millis_of_day(time));
}

std::string JsonPayloads::payload(const RecordLine& record) {
    const std::optional<StampedLine> stamped = parse_stamped_line(record.text);
    const std::string_view line = stamped ? stamped->rest : record.text;
    const std::optional<LocalTime> time =
        stamped ? std::optional(stamped->time) : record.line_ended;

    std::string out;
    // 96 is room for the member names, punctuation and numbers; escapes can need more, and the
    // string then grows.
    out.reserve(record.text.size() + record.file.size() + 96);
    out += '{';
    if (time) {
        append_field(out, "time");
        out += '"';
        append_iso_time(out, day_of(*time), millis_of_day(*time), offset_at(*time));
        out += '"';
    }
    append_field(out, "text");
    out += '"';
    append_json_text(out, line);
    out += '"';
    // Reads the line without its stamp, so the stamp's digits cannot pass for the value.
    if (const std::optional<Reading> reading = read_value(line, value_)) {
        append_field(out, "value");
        append_number(out, reading->value);
        if (!reading->unit.empty()) {
            append_field(out, "unit");
            out += '"';
            append_json_text(out, reading->unit);
            out += '"';
        }
    }
    append_field(out, "file");
    out += '"';
    append_json_text(out, record.file);
    out += '"';
    append_field(out, "offset");
    out += std::to_string(record.offset);
    out += '}';
    return out;
}

}  // namespace sorvanta
