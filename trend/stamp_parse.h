// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "core/local_time.h"

namespace sorvanta {

// A record line as a data file holds it, split at its stamp.
struct StampedLine {
    LocalTime time;         // millisecond 0 when the stamp has none
    std::string_view rest;  // the instrument's line, after the stamp's ","

    friend bool operator==(const StampedLine&, const StampedLine&) = default;
};

// Reads the stamp that record assembly writes, "yyyy/mm/dd,hh:mm:ss" or
// "yyyy/mm/dd,hh:mm:ss.mmm", and the "," after it. Empty when the line does not start with a
// stamp of a real date and time (an unstamped record, a header, a stamp cut short).
[[nodiscard]] std::optional<StampedLine> parse_stamped_line(std::string_view line);

// Whether a stamp can show the time: a real date and time of day, the year of four digits (as
// parse_stamped_line reads them).
[[nodiscard]] bool is_stamp_time(const LocalTime& time);

// The instrument's line of a record: what follows `stamp` and its "," when the record starts
// with them, the whole record otherwise (an unstamped record has an empty stamp).
[[nodiscard]] std::string_view line_after_stamp(std::string_view record, std::string_view stamp);

}  // namespace sorvanta
