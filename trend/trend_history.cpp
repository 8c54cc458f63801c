// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_history.h"

#include <algorithm>
#include <cmath>

namespace sorvanta {

namespace {

// A second's vector keeps a little room for reuse; more goes back once the second is summed up,
// and a new second takes room for as many values as the second before it had, and a little
// more, so room follows the line's rate and a burst does not stay in memory.
constexpr std::size_t kKeptRoom = 64;

// A value this close to the end of its second goes straight to its place; one further behind
// goes to the end, and the second is sorted once when it is next read, so a flood of values out
// of order never moves a long vector for every one of them.
constexpr std::ptrdiff_t kNearTheEnd = 64;

// Compares the time alone, so that a stable sort leaves values of the same millisecond in the
// order they came.
bool earlier(const TrendPoint& a, const TrendPoint& b) {
    return a.time < b.time;
}

// Whole division: 1999 falls in second 1 and 2000 in second 2.
DayMillis second_of(DayMillis time) {
    return time / kMillisPerSecond;
}

}  // namespace

// The ring has all its slots from the start, since a second finds its slot by modulo and nothing
// here resizes it.
TrendHistory::TrendHistory() : held_(kHeldSeconds) {}

// clear() alone would keep the capacity, so a large vector is swapped with an empty one to give
// its memory back. The counts are not touched here: the caller sets them right.
void TrendHistory::forget(HeldSecond& second) {
    if (second.values.capacity() > kKeptRoom) {
        std::vector<TrendPoint>().swap(second.values);
    } else {
        second.values.clear();
    }
    second.in_order = true;
}

// The sums are zeroed but their memory stays for the new day. dropped_ is left alone, so it counts
// across days.
void TrendHistory::start_day(const CalendarDay& day) {
    day_ = day;
    for (HeldSecond& second : held_) {
        forget(second);
    }
    held_count_ = 0;
    held_from_ = 0;
    // With the clock at -1 the held range is empty, and even second 0 counts as an advance.
    clock_second_ = -1;
    std::fill(buckets_.begin(), buckets_.end(), Bucket{});
    // The two start at opposite ends of the day, so the first value replaces both through min and
    // max.
    earliest_ = kMillisPerDay;
    newest_ = -1;
    value_count_ = 0;
}

bool TrendHistory::push(const LocalTime& at, double value) {
    const CalendarDay day = day_of(at);
    // The finite check comes before the day check below, so a bad value stamped with a later day
    // cannot wipe the day held.
    if (!std::isfinite(value) || (day_ && day < *day_)) {
        ++dropped_;
        return false;
    }
    if (!day_ || day > *day_) {
        start_day(day);
    }
    add_value(millis_of_day(at), value);
    return true;
}

void TrendHistory::advance_to(const LocalTime& now) {
    const CalendarDay day = day_of(now);
    if (day_ && day < *day_) {
        return;  // the clock was put back over midnight: the day held stays
    }
    if (!day_ || day > *day_) {
        start_day(day);
    }
    advance_clock(second_of(millis_of_day(now)));
}

void TrendHistory::merge(const TrendHistory& other, TimeSpan span) {
    // A merge with itself would change the seconds it is walking over. Histories of two different
    // days cannot be joined, as times here carry no date.
    if (&other == this || !other.day_ || (day_ && *day_ != *other.day_)) {
        return;
    }
    if (!day_) {
        start_day(*other.day_);
    }
    other.visit(
        span,
        [&](DayMillis second, const Bucket& bucket) {
            // The clock goes first: visit() stops at clock_second_, so a sum put beyond it would
            // not be seen by queries.
            advance_clock(second);
            add_to_bucket(second, bucket);
            // A sum knows its second, not its values' milliseconds.
            earliest_ = std::min(earliest_, second * kMillisPerSecond);
            newest_ = std::max(newest_, second * kMillisPerSecond);
            value_count_ += bucket.count;
        },
        [&](const TrendPoint& point) { add_value(point.time, point.value); });
}

// The end of a span is exclusive, hence the 1 added: a single value at 5000 gives 5000 to 5001.
std::optional<TimeSpan> TrendHistory::extent() const {
    if (value_count_ == 0) {
        return std::nullopt;
    }
    return TimeSpan{earliest_, newest_ + 1};
}

// Seconds 600 apart share a slot, so this is right only for a second from held_from_ to
// clock_second_.
TrendHistory::HeldSecond& TrendHistory::held(DayMillis second) {
    return held_[static_cast<std::size_t>(second % kHeldSeconds)];
}

const std::vector<TrendPoint>& TrendHistory::ordered(DayMillis second) const {
    HeldSecond& held = held_[static_cast<std::size_t>(second % kHeldSeconds)];
    if (!held.in_order) {
        std::stable_sort(held.values.begin(), held.values.end(), earlier);
        held.in_order = true;
    }
    return held.values;
}

// Moves the held range so that it ends at `second`, and sums up what falls out of it. This has to
// happen before a new value is stored, because the new second reuses the slot of an old one.
void TrendHistory::advance_clock(DayMillis second) {
    if (second <= clock_second_) {
        return;
    }
    // Only the seconds up to the old clock can hold values; a long silence skips the rest.
    const DayMillis first_held = second - (kHeldSeconds - 1);
    // With held_from_ at 101 and the clock at 700, a step to 705 makes first_held 106, and seconds
    // 101 to 105 are summed up. A jump to 5000 stops at 701 instead of 4401. Early in the day
    // first_held is negative and the loop does not run.
    const DayMillis stop = std::min(first_held, clock_second_ + 1);
    for (DayMillis old = held_from_; old < stop; ++old) {
        sum_up(old);
    }
    clock_second_ = second;
    // shed_flood() may have moved held_from_ further on already, and it must not go back to
    // seconds that are summed up.
    held_from_ = std::max(held_from_, first_held);
}

// Stores one value of the current day. The clock is advanced first, so that held_from_ is up to
// date when it decides between the ring and the sums.
void TrendHistory::add_value(DayMillis time, double value) {
    const DayMillis second = second_of(time);
    advance_clock(second);
    if (second >= held_from_) {
        HeldSecond& held_second = held(second);
        std::vector<TrendPoint>& values = held_second.values;
        // The second before is looked at only while it is still in the ring. If it had 1000
        // values, room for 1062 is reserved.
        if (values.empty() && second > held_from_) {
            const std::size_t before = held(second - 1).values.size();
            values.reserve(before + before / 16);
        }
        if (values.empty() || values.back().time <= time) {
            values.push_back({time, value});
        } else {  // a stamp behind the newest: to its place, after its equals
            auto place = values.end();
            // The search looks back over at most kNearTheEnd values, or over all of them when
            // there are fewer, so it never runs past the beginning.
            const auto stop =
                values.end() - std::min<std::ptrdiff_t>(kNearTheEnd, std::ssize(values));
            while (place != stop && (place - 1)->time > time) {
                --place;
            }
            // The loop ends either at the right place or at its limit. If the value before is
            // still later than this one, the place lies further back, and the value goes to the
            // end with the second marked for sorting.
            if (place == values.begin() || (place - 1)->time <= time) {
                values.insert(place, {time, value});
            } else {
                values.push_back({time, value});
                held_second.in_order = false;
            }
        }
        if (++held_count_ > kMostHeldValues) {
            shed_flood();
        }
    } else {
        // One late value as a sum of its own: it is minimum, maximum, sum and last at once, with a
        // count of 1.
        add_to_bucket(second, Bucket{value, value, value, value, 1});
    }
    earliest_ = std::min(earliest_, time);
    newest_ = std::max(newest_, time);
    ++value_count_;
}

void TrendHistory::add_to_bucket(DayMillis second, const Bucket& part) {
    // The table for the whole day is made only when a sum is first needed. Until then an empty
    // table tells visit() that there are no sums to look at.
    if (buckets_.empty()) {
        buckets_.resize(kSecondsPerDay);
    }
    Bucket& bucket = buckets_[static_cast<std::size_t>(second)];
    // An unused bucket is overwritten, not combined: its zeros would otherwise pass for a real
    // minimum or maximum.
    if (bucket.count == 0) {
        bucket = part;
        return;
    }
    // What comes here is late or merged: it is no later than the bucket's own last value.
    bucket.minimum = std::min(bucket.minimum, part.minimum);
    bucket.maximum = std::max(bucket.maximum, part.maximum);
    bucket.sum += part.sum;
    bucket.count += part.count;
}

// Moves a held second into its bucket and empties its slot. held_from_ is left to the caller.
void TrendHistory::sum_up(DayMillis second) {
    HeldSecond& held_second = held(second);
    const std::vector<TrendPoint>& values = held_second.values;
    if (values.empty()) {
        return;
    }
    // The last element is taken as the latest value, which holds when the second is in order; the
    // loop corrects it otherwise.
    Bucket part{values.front().value, values.front().value, 0, values.back().value, values.size()};
    DayMillis latest = values.back().time;
    for (const TrendPoint& point : values) {
        part.minimum = std::min(part.minimum, point.value);
        part.maximum = std::max(part.maximum, point.value);
        part.sum += point.value;
        // Finds the latest value without sorting. For times 10, 500, 20 it starts from 20 and
        // moves to 500. Among equal times the one that came last wins, as it does after the stable
        // sort.
        if (!held_second.in_order && point.time >= latest) {
            latest = point.time;
            part.last = point.value;
        }
    }
    add_to_bucket(second, part);
    // The values held one by one came after whatever the bucket had.
    buckets_[static_cast<std::size_t>(second)].last = part.last;
    // This must come before forget(), since `values` refers to the vector that is emptied there.
    held_count_ -= values.size();
    forget(held_second);
}

void TrendHistory::shed_flood() {
    // Gives up the oldest seconds first and stops at the newest, so held_from_ never passes
    // clock_second_.
    while (held_count_ > kMostHeldValues && held_from_ < clock_second_) {
        sum_up(held_from_++);
    }
    if (held_count_ > kMostHeldValues) {  // all in the newest second
        // held_from_ stays on this second, so its next values are held one by one again and it has
        // both a sum and held values.
        sum_up(clock_second_);
    }
}

// The one walk all queries and merge() share. It goes second by second, handing over a second's
// sum before its held values, so the callbacks see times that never go back. The span is cut to
// the day first, which keeps the bucket index in range.
template <class OnBucket, class OnValue>
void TrendHistory::visit(TimeSpan span, OnBucket&& on_bucket, OnValue&& on_value) const {
    span.from = std::max(span.from, DayMillis{0});
    span.to = std::min(span.to, kMillisPerDay);
    if (!day_ || span.empty()) {
        return;
    }
    DayMillis first = second_of(span.from);
    // Without sums there is nothing before held_from_, so those seconds are skipped at once.
    if (buckets_.empty()) {
        first = std::max(first, held_from_);
    }
    // The end is exclusive: a span up to 5000 has second 4 as its last.
    const DayMillis last = std::min(second_of(span.to - 1), clock_second_);
    for (DayMillis second = first; second <= last; ++second) {
        if (!buckets_.empty()) {
            const Bucket& bucket = buckets_[static_cast<std::size_t>(second)];
            if (bucket.count != 0 && span.holds(second * kMillisPerSecond)) {
                on_bucket(second, bucket);
            }
        }
        // The slot of a second this old now belongs to a later one.
        if (second < held_from_) {
            continue;
        }
        const std::vector<TrendPoint>& values = ordered(second);
        auto point = values.begin();
        // Only the first second can have values before the span; the search needs them sorted,
        // which ordered() has seen to.
        if (second == second_of(span.from)) {
            point = std::lower_bound(values.begin(), values.end(), span.from,
                                     [](const TrendPoint& p, DayMillis t) { return p.time < t; });
        }
        for (; point != values.end() && point->time < span.to; ++point) {
            on_value(*point);
        }
    }
}

std::vector<TrendPoint> TrendHistory::points(TimeSpan span, int columns) const {
    std::vector<TrendPoint> drawn;
    span.from = std::max(span.from, DayMillis{0});
    span.to = std::min(span.to, kMillisPerDay);
    if (columns <= 0 || span.empty()) {
        return drawn;
    }
    const std::int64_t length = span.to - span.from;
    // No more columns than milliseconds, so that each column covers at least one.
    const std::int64_t count = std::min<std::int64_t>(columns, length);

    std::int64_t column = -1;
    TrendPoint low;
    TrendPoint high;
    const auto flush = [&] {
        if (column < 0) {
            return;
        }
        if (low == high) {
            drawn.push_back(low);
        } else if (high.time < low.time) {
            drawn.push_back(high);
            drawn.push_back(low);
        } else {
            drawn.push_back(low);
            drawn.push_back(high);
        }
    };
    const auto take = [&](DayMillis time, double value) {
        // The product is taken in 64 bits before dividing. For a span of 10000 ms from 0 on 4
        // columns, a value at 2500 lands in column 1.
        const std::int64_t at = (time - span.from) * count / length;
        // A change of column closes the one before. This relies on visit() giving times in order:
        // a column is never come back to.
        if (at != column) {
            flush();
            column = at;
            low = high = TrendPoint{time, value};
            return;
        }
        // The first of equal extremes stays: one point stands for a flat column.
        if (value < low.value) {
            low = TrendPoint{time, value};
        }
        if (value > high.value) {
            high = TrendPoint{time, value};
        }
    };
    visit(
        span,
        [&](DayMillis second, const Bucket& bucket) {
            take(second * kMillisPerSecond, bucket.minimum);
            take(second * kMillisPerSecond, bucket.maximum);
        },
        [&](const TrendPoint& point) { take(point.time, point.value); });
    // The last column has no successor to close it.
    flush();
    return drawn;
}

TrendStatistics TrendHistory::statistics(TimeSpan span) const {
    TrendStatistics stats;
    double sum = 0;
    const auto take = [&](std::uint64_t count, double minimum, double maximum, double part_sum,
                          double last) {
        // The first part sets both extremes, as the zeros in a fresh result are not values.
        if (stats.count == 0) {
            stats.minimum = minimum;
            stats.maximum = maximum;
        } else {
            stats.minimum = std::min(stats.minimum, minimum);
            stats.maximum = std::max(stats.maximum, maximum);
        }
        stats.count += count;
        sum += part_sum;
        stats.last = last;  // visited in time order
    };
    visit(
        span,
        [&](DayMillis, const Bucket& b) { take(b.count, b.minimum, b.maximum, b.sum, b.last); },
        [&](const TrendPoint& p) { take(1, p.value, p.value, p.value, p.value); });
    if (stats.count != 0) {
        // The mean is weighted by count: a sum of 6 over 3 values and a single 10 give 16 / 4 = 4.
        stats.mean = sum / static_cast<double>(stats.count);
    }
    return stats;
}

// Any sum met on the walk makes the answer false; a span with no values gives true.
bool TrendHistory::held_one_by_one(TimeSpan span) const {
    bool summed = false;
    visit(
        span, [&](DayMillis, const Bucket&) { summed = true; }, [](const TrendPoint&) {});
    return !summed;
}

void TrendHistory::for_each_value(TimeSpan span,
                                  const std::function<void(const TrendPoint&)>& visit_value) const {
    visit(
        span, [](DayMillis, const Bucket&) {}, visit_value);
}

void TrendHistory::for_each_second(
    TimeSpan span, const std::function<void(const SecondSummary&)>& visit_second) const {
    SecondSummary summary;
    const auto take = [&](DayMillis second, std::uint64_t count, double minimum, double maximum,
                          double sum, double last) {
        const DayMillis start = second * kMillisPerSecond;
        // Parts of the same second arrive one after the other, so a new start means the gathered
        // second is complete. A count of 0 marks that nothing is gathered yet.
        if (summary.count != 0 && summary.start != start) {
            visit_second(summary);
            summary = SecondSummary{};
        }
        if (summary.count == 0) {
            summary = SecondSummary{start, count, minimum, maximum, sum, last};
            return;
        }
        summary.count += count;
        summary.minimum = std::min(summary.minimum, minimum);
        summary.maximum = std::max(summary.maximum, maximum);
        summary.sum += sum;
        summary.last = last;
    };
    visit(
        span,
        [&](DayMillis second, const Bucket& b) {
            take(second, b.count, b.minimum, b.maximum, b.sum, b.last);
        },
        [&](const TrendPoint& p) {
            take(second_of(p.time), 1, p.value, p.value, p.value, p.value);
        });
    // The last second is still waiting when the walk ends.
    if (summary.count != 0) {
        visit_second(summary);
    }
}

std::size_t TrendHistory::memory_bytes() const {
    // Capacity is counted and not size, because reserved room takes memory too.
    std::size_t bytes =
        sizeof *this + held_.capacity() * sizeof(HeldSecond) + buckets_.capacity() * sizeof(Bucket);
    for (const HeldSecond& second : held_) {
        bytes += second.values.capacity() * sizeof(TrendPoint);
    }
    return bytes;
}

}  // namespace sorvanta
