// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/session_events.h"
#include "trend/record_value.h"
#include "trend/trend_feed.h"
#include "trend/trend_fill.h"
#include "trend/trend_history.h"

namespace sorvanta {

// The trend's values of the day: the records the session tells as they complete (it listens to
// the session), and those of the day's data files once a worker has read them into a history of
// its own.
class TrendRecords final : public SessionListener {
  public:
    explicit TrendRecords(ValueOptions options) : feed_(options) {}

    // A record as it completes, on the record path: a value parsed and put in its place.
    void take(const RecordEvent& record) { feed_.take(record, history_); }
    void on_record(const RecordEvent& record) override { take(record); }

    // Adds what the files held. The files were read as far as they reached when the reading
    // began, a moment after the first record here could have come, so a record may be in both:
    // only the files' values before the earliest record taken here are added, and each record
    // counts once.
    void merge_filled(const TrendHistory& filled, const FillResult& result);

    [[nodiscard]] const TrendHistory& history() const { return history_; }
    [[nodiscard]] TrendHistory& history() { return history_; }
    [[nodiscard]] const ValueOptions& options() const { return feed_.options(); }
    // Records here and in the files without a number at the chosen position.
    [[nodiscard]] std::uint64_t without_value() const {
        return feed_.counts().without_value + filled_without_value_;
    }
    // The unit of the newest value taken here, or else the files'.
    [[nodiscard]] const std::string& unit() const {
        return feed_.unit().empty() && feed_.counts().values == 0 ? filled_unit_ : feed_.unit();
    }

  private:
    TrendHistory history_;
    TrendFeed feed_;
    std::uint64_t filled_without_value_ = 0;
    std::string filled_unit_;
};

}  // namespace sorvanta
