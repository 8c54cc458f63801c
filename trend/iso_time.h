// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "trend/trend_time.h"

namespace sorvanta {

// The offset from UTC of a local date and time, in seconds east, as the C library's time zone
// gives it for that moment (so both sides of a DST change within a day are right). In the hour
// a change repeats, the C library picks one of the two.
[[nodiscard]] int utc_offset_seconds(const CalendarDay& day, DayMillis time);

// Appends "yyyy-mm-ddThh:mm:ss.mmm+hh:mm" (ISO 8601, local time and its offset).
void append_iso_time(std::string& out, const CalendarDay& day, DayMillis time, int offset_seconds);

// The offsets of one day's moments, asking the C library once a minute of the day at most:
// time zones change their offset on a whole minute.
class DayOffsets {
  public:
    explicit DayOffsets(const CalendarDay& day) : day_(day) {}

    [[nodiscard]] int at(DayMillis time);

  private:
    CalendarDay day_;
    DayMillis minute_ = -1;
    int offset_ = 0;
};

}  // namespace sorvanta
