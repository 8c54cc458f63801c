// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_feed.h"

#include <optional>

#include "trend/stamp_parse.h"

namespace sorvanta {

// Strips a record's stamp, chooses its moment, reads its number and pushes both into the history.
// Each record raises exactly one counter, and only a value the history accepts can change the
// unit.
void TrendFeed::take(const RecordEvent& record, TrendHistory& history) {
    const std::string_view line = line_after_stamp(record.text, record.stamp);
    // Stripping removes the comma too, so a differing size proves a stamp was matched.
    const bool stamped = line.size() != record.text.size();
    const LocalTime& at = stamped && is_stamp_time(record.at) ? record.at : record.line_ended;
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
