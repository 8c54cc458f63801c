// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <compare>
#include <cstdint>

#include "core/local_time.h"

namespace sorvanta {

// The trend holds one local day at a time; a moment within it is milliseconds since that day's
// local midnight, read off the clock's fields (so the hour a DST change repeats is folded onto
// itself, as the clock shows it).
using DayMillis = std::int32_t;

inline constexpr DayMillis kMillisPerSecond = 1000;
inline constexpr DayMillis kSecondsPerDay = 86'400;
inline constexpr DayMillis kMillisPerDay = kSecondsPerDay * kMillisPerSecond;

// A local calendar date.
struct CalendarDay {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;

    friend auto operator<=>(const CalendarDay&, const CalendarDay&) = default;
};

[[nodiscard]] constexpr CalendarDay day_of(const LocalTime& t) {
    return CalendarDay{t.year, t.month, t.day};
}

// Fields out of range (a 25th hour) land on the day's last millisecond rather than outside it.
[[nodiscard]] constexpr DayMillis millis_of_day(const LocalTime& t) {
    const std::int64_t ms =
        ((std::int64_t{t.hour} * 60 + t.minute) * 60 + t.second) * kMillisPerSecond + t.millisecond;
    return ms < kMillisPerDay ? static_cast<DayMillis>(ms) : kMillisPerDay - 1;
}

// [from, to) within the day.
struct TimeSpan {
    DayMillis from = 0;
    DayMillis to = kMillisPerDay;

    [[nodiscard]] constexpr bool holds(DayMillis t) const { return t >= from && t < to; }
    [[nodiscard]] constexpr bool empty() const { return to <= from; }

    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

}  // namespace sorvanta
