// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/local_time.h"
#include "trend/trend_time.h"

namespace sorvanta {

// One value at its moment of the day.
struct TrendPoint {
    DayMillis time = 0;
    double value = 0;

    friend bool operator==(const TrendPoint&, const TrendPoint&) = default;
};

// What the values of a span come to. The others mean nothing while count is 0.
struct TrendStatistics {
    std::uint64_t count = 0;
    double last = 0;  // the latest value of the span
    double minimum = 0;
    double maximum = 0;
    double mean = 0;

    friend bool operator==(const TrendStatistics&, const TrendStatistics&) = default;
};

// The values of one second of the day, summed up.
struct SecondSummary {
    DayMillis start = 0;  // the second's first millisecond
    std::uint64_t count = 0;
    double minimum = 0;
    double maximum = 0;
    double sum = 0;
    double last = 0;

    friend bool operator==(const SecondSummary&, const SecondSummary&) = default;
};

// The trend's values of one local day: those of the last ten minutes one by one, the older ones
// summed up per second (minimum, maximum, sum, count, last), so that a day at 1,000 values a
// second takes about 13 MiB. Values may come in any order: one behind the newest goes to its
// place, one older than ten minutes to its second's sum. The first value or clock reading of a
// later day drops everything and starts that day afresh; values of an earlier day are dropped
// and counted.
//
// A second's values are in its sum (bucket) or held one by one, or part in each once a merge or
// a flood has put them there; every query takes both. A second's sum counts in a span when the
// second's first millisecond lies in it.
//
// One thread at a time, queries included: a query puts in order the seconds that took values
// out of order since the last one.
class TrendHistory {
  public:
    // How long values are held one by one behind the newest second.
    static constexpr DayMillis kHeldSeconds = 600;
    // Beyond this many values held one by one (a flood far above 1,000 a second) the oldest
    // seconds are summed up early, so the memory stays bounded whatever the line's rate.
    static constexpr std::size_t kMostHeldValues = 1'000'000;

    TrendHistory();

    // Takes a value at the local time it was measured. False when it is dropped: a value of a
    // day before the history's, or not a finite number.
    bool push(const LocalTime& at, double value);

    // The clock has reached `now` without a value: a new day starts afresh, and values older
    // than ten minutes are summed up.
    void advance_to(const LocalTime& now);

    // Adds the values of `other` that lie in `span`, when it holds the same day (or this one
    // holds none yet). Its summed seconds stay summed. For handing a history filled from the
    // files over to the one that took the records meanwhile: merging with the span up to the
    // live history's earliest value counts no record twice.
    void merge(const TrendHistory& other, TimeSpan span);

    // The day held; empty before the first value or clock reading.
    [[nodiscard]] std::optional<CalendarDay> day() const { return day_; }
    // The span from the earliest value to just after the newest; empty while none is held.
    [[nodiscard]] std::optional<TimeSpan> extent() const;
    [[nodiscard]] std::uint64_t value_count() const { return value_count_; }
    // Values of an earlier day, and values that were no finite number.
    [[nodiscard]] std::uint64_t dropped() const { return dropped_; }

    // The span for drawing on `columns` pixel columns: per column its minimum and its maximum,
    // the earlier of them first (one point when they are the same value), in time order. A
    // second's sum stands at the second's first millisecond. Never more than two points a
    // column; columns narrower than a millisecond are not made.
    [[nodiscard]] std::vector<TrendPoint> points(TimeSpan span, int columns) const;

    [[nodiscard]] TrendStatistics statistics(TimeSpan span) const;

    // Whether every value of the span is held one by one (none of its seconds is summed up).
    [[nodiscard]] bool held_one_by_one(TimeSpan span) const;
    // The values of the span held one by one, in time order.
    void for_each_value(TimeSpan span, const std::function<void(const TrendPoint&)>& visit) const;
    // Every second of the span with values, its sum and the values held one by one taken
    // together, in time order.
    void for_each_second(TimeSpan span,
                         const std::function<void(const SecondSummary&)>& visit) const;

    // The bytes this history takes, its own and on the heap.
    [[nodiscard]] std::size_t memory_bytes() const;

  private:
    struct Bucket {
        double minimum = 0;
        double maximum = 0;
        double sum = 0;
        double last = 0;
        std::uint64_t count = 0;
    };

    // The values of one second held one by one, in time order unless in_order is false (a
    // value came far behind the newest of its second and was put at the end).
    struct HeldSecond {
        std::vector<TrendPoint> values;
        bool in_order = true;
    };

    static void forget(HeldSecond& second);
    void start_day(const CalendarDay& day);
    void advance_clock(DayMillis second);
    void add_value(DayMillis time, double value);
    void add_to_bucket(DayMillis second, const Bucket& part);
    void sum_up(DayMillis second);
    void shed_flood();
    [[nodiscard]] HeldSecond& held(DayMillis second);
    // The second's values in time order.
    [[nodiscard]] const std::vector<TrendPoint>& ordered(DayMillis second) const;
    template <class OnBucket, class OnValue>
    void visit(TimeSpan span, OnBucket&& on_bucket, OnValue&& on_value) const;

    std::optional<CalendarDay> day_;
    // Ring of the seconds held one by one, indexed by second modulo kHeldSeconds; the seconds
    // [held_from_, clock_second_] are in it. Mutable: queries put its seconds in order.
    mutable std::vector<HeldSecond> held_;
    std::size_t held_count_ = 0;
    DayMillis held_from_ = 0;
    DayMillis clock_second_ = -1;  // the newest second seen, by a value or the clock
    // One per second of the day, made when the first value is summed up.
    std::vector<Bucket> buckets_;
    DayMillis earliest_ = kMillisPerDay;
    DayMillis newest_ = -1;
    std::uint64_t value_count_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace sorvanta
