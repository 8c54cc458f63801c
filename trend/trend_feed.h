// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "core/session_events.h"
#include "trend/record_value.h"
#include "trend/trend_history.h"

namespace sorvanta {

// What became of the records a trend was given.
struct TrendCounts {
    std::uint64_t values = 0;         // went into the history
    std::uint64_t without_value = 0;  // no number at the chosen position
    std::uint64_t dropped = 0;        // of a day before the history's

    friend bool operator==(const TrendCounts&, const TrendCounts&) = default;
};

// Turns the records of a run into a trend's values: each record's value at the moment of its
// stamp (to the stamp's precision), or of its line end when it has none, so a history filled
// from the data files and one fed live agree. Keeps the unit of the latest value for the axis.
class TrendFeed {
  public:
    explicit TrendFeed(ValueOptions options) : options_(options) {}

    // A record as the session tells it. Its moment is the event's `at`; a stamp of no real date
    // and time (which the data files could not be read back at) leaves the record at its line
    // end.
    void take(const RecordEvent& record, TrendHistory& history);

    [[nodiscard]] const TrendCounts& counts() const { return counts_; }
    [[nodiscard]] const std::string& unit() const { return unit_; }
    [[nodiscard]] const ValueOptions& options() const { return options_; }

  private:
    ValueOptions options_;
    TrendCounts counts_;
    std::string unit_;
};

}  // namespace sorvanta
