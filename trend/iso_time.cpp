// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/iso_time.h"

#include <cstdlib>
#include <ctime>

#include "core/digits.h"

namespace sorvanta {

namespace {
// Turns a local day and a millisecond within it into ISO 8601 text with its UTC offset. The C
// library's mktime finds the offset, DayOffsets keeps the last one found while the times stay
// within one minute, and append_iso_time only formats the offset it is handed.
constexpr DayMillis kMillisPerMinute = 60 * kMillisPerSecond;
}  // namespace

int utc_offset_seconds(const CalendarDay& day, DayMillis time) {
    const int seconds = time / kMillisPerSecond;
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0: December 2026 becomes 126 and 11.
    parts.tm_year = day.year - 1900;
    parts.tm_mon = day.month - 1;
    parts.tm_mday = day.day;
    parts.tm_hour = seconds / 3600;
    parts.tm_min = seconds / 60 % 60;
    parts.tm_sec = seconds % 60;
    parts.tm_isdst = -1;  // whatever the zone has at that moment
    if (std::mktime(&parts) == static_cast<std::time_t>(-1)) {
        return 0;
    }
    // mktime filled this in, so it can be read only after the call.
    return static_cast<int>(parts.tm_gmtoff);
}

void append_iso_time(std::string& out, const CalendarDay& day, DayMillis time, int offset_seconds) {
    const auto field = [&](unsigned value, int width, char after) {
        append_digits(out, value, width);
        if (after != 0) {
            out += after;
        }
    };
    const auto ms = static_cast<unsigned>(time);
    field(day.year, 4, '-');
    field(day.month, 2, '-');
    field(day.day, 2, 'T');
    field(ms / 3'600'000, 2, ':');
    field(ms / 60'000 % 60, 2, ':');
    field(ms / 1000 % 60, 2, '.');
    // The sign follows the milliseconds here, so the offset is split as a magnitude below: -12600
    // gives '-', 210 minutes, "03:30".
    field(ms % 1000, 3, offset_seconds < 0 ? '-' : '+');
    const auto offset_minutes = static_cast<unsigned>(std::abs(offset_seconds) / 60);
    field(offset_minutes / 60, 2, ':');
    field(offset_minutes % 60, 2, 0);
}

int DayOffsets::at(DayMillis time) {
    const DayMillis minute = time / kMillisPerMinute;
    if (minute != minute_) {
        minute_ = minute;
        offset_ = utc_offset_seconds(day_, minute * kMillisPerMinute);
    }
    return offset_;
}

}  // namespace sorvanta
