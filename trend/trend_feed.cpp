// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_feed.h"

#include <optional>

#include "trend/stamp_parse.h"

namespace sorvanta {

void TrendFeed::take(std::string_view record, std::string_view stamp, const LocalTime& line_end,
                     TrendHistory& history) {
    const std::string_view line = line_after_stamp(record, stamp);
    LocalTime at = line_end;
    if (line.size() != record.size()) {
        if (const std::optional<StampedLine> stamped = parse_stamped_line(record)) {
            at = stamped->time;
        }
    }
    const std::optional<Reading> reading = read_value(line, options_);
    if (!reading) {
        ++counts_.without_value;
        return;
    }
    if (!history.push(at, reading->value)) {
        ++counts_.dropped;
        return;
    }
    ++counts_.values;
    if (unit_ != reading->unit) {  // the unit seldom changes: no string is made per record
        unit_ = reading->unit;
    }
}

}  // namespace sorvanta
