// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/stamp_parse.h"

#include <cstdint>

namespace sorvanta {

namespace {

// Splits a record at its stamp, either by reading the stamp from fixed columns or by matching a
// stamp already known. parse_stamped_line checks length and separators first, then digits and
// calendar, and only then narrows the fields into a LocalTime. is_stamp_time puts an existing
// LocalTime through the same calendar check. The lines handed back are views into the caller's
// text.
constexpr std::size_t kStampLength = 19;      // yyyy/mm/dd,hh:mm:ss
constexpr std::size_t kStampMsecLength = 23;  // yyyy/mm/dd,hh:mm:ss.mmm

// The digits at [at, at + count) as a number; -1 when any of them is no digit.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
    // No bounds are checked here: the caller makes sure that at + count lies within the text.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // Unsigned subtraction wraps for characters below '0', so the one comparison with 9
        // refuses both sides of the digits.
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9) {
            return -1;
        }
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, as it indexes the table; is_real_time tests it before
    // calling.
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool is_real_time(int year, int month, int day, int hour, int minute, int second) {
    // The lower bounds also catch the -1 that digits_at gives for a field with a non-digit, so the
    // parser needs no separate test.
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

}  // namespace

bool is_stamp_time(const LocalTime& t) {
    constexpr int kLastYear = 9999;
    return t.year <= kLastYear && t.millisecond <= 999 &&
           is_real_time(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::optional<StampedLine> parse_stamped_line(std::string_view line) {
    // The size test must come first: more than 19 characters make each index up to line[19] valid.
    if (line.size() <= kStampLength || line[4] != '/' || line[7] != '/' || line[10] != ',' ||
        line[13] != ':' || line[16] != ':') {
        return std::nullopt;
    }
    const int year = digits_at(line, 0, 4);
    const int month = digits_at(line, 5, 2);
    const int day = digits_at(line, 8, 2);
    const int hour = digits_at(line, 11, 2);
    const int minute = digits_at(line, 14, 2);
    const int second = digits_at(line, 17, 2);
    if (!is_real_time(year, month, day, hour, minute, second)) {
        return std::nullopt;
    }
    int millisecond = 0;
    std::size_t length = kStampLength;
    if (line[kStampLength] == '.') {
        // A point demands three digits and one more character, so line[23] exists for the comma
        // test below; "10:00:00.25," is refused.
        if (line.size() <= kStampMsecLength ||
            (millisecond = digits_at(line, kStampLength + 1, 3)) < 0) {
            return std::nullopt;
        }
        length = kStampMsecLength;
    }
    if (line[length] != ',') {
        return std::nullopt;
    }
    return StampedLine{
        .time = LocalTime{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                          static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(hour),
                          static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second),
                          static_cast<std::uint16_t>(millisecond)},
        .rest = line.substr(length + 1),
    };
}

std::string_view line_after_stamp(std::string_view record, std::string_view stamp) {
    // The record must be longer than the stamp for the comma's index to be valid.
    if (!stamp.empty() && record.size() > stamp.size() && record.starts_with(stamp) &&
        record[stamp.size()] == ',') {
        return record.substr(stamp.size() + 1);
    }
    return record;
}

}  // namespace sorvanta
