// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "tests/support/case_name.h"
#include "trend/trend_history.h"

namespace sorvanta {
namespace {

// Pushes made-up values into a history of one calendar day and compares its statistics, drawn
// points, day changes, memory use and merging with answers worked out from those same values. Many
// tests fill the history through `Pushed`, which keeps a copy of what was accepted;
// `expect_statistics_of` or a test's own loop then recomputes the expected answer from that copy.
// Times are milliseconds since midnight, made by `hms` and turned into stamps by `at`. Many
// expectations rest on two rules: spans leave out their end, and seconds older than the newest ten
// minutes survive only as sums.
constexpr CalendarDay kDay{2026, 12, 20};

// Splits milliseconds since midnight into the fields of a stamp: 36,061,234 gives hour 10, minute
// 601 % 60 = 1, second 36,061 % 60 = 1 and 234 ms. `ms` must lie within the day, as nothing here
// carries over into `day`.
LocalTime at(DayMillis ms, CalendarDay day = kDay) {
    return LocalTime{day.year,
                     day.month,
                     day.day,
                     static_cast<std::uint16_t>(ms / 3'600'000),
                     static_cast<std::uint16_t>(ms / 60'000 % 60),
                     static_cast<std::uint16_t>(ms / 1000 % 60),
                     static_cast<std::uint16_t>(ms % 1000)};
}

// The way back from `at`: hms(10, 1, 1, 234) is 36,061,234. A whole day is 86,400,000, so the sum
// fits an int.
constexpr DayMillis hms(int h, int m, int s, int ms = 0) {
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

constexpr DayMillis kMinute = 60'000;

// A wavy reading, so minimum, maximum, mean and last of any span differ.
double reading(std::int64_t n) {
    // Depends on `n` alone, so a failing run repeats exactly. The sine comes round about every 17
    // values and the remainder every 7, so neighbouring seconds do not look alike.
    return 100.0 * std::sin(static_cast<double>(n) * 0.37) + static_cast<double>(n % 7);
}

// Everything a history was given, to work out what its answers must be.
struct Pushed {
    std::vector<TrendPoint> points;

    void into(TrendHistory& history, DayMillis time, double value) {
        // A fatal assertion leaves only this function: a refused value fails the test but is not
        // copied, and the caller's loop goes on.
        ASSERT_TRUE(history.push(at(time), value));
        points.push_back({time, value});
    }

    // Keeps the order of pushing, not of time. The result suits `expect_statistics_of` only if the
    // values were pushed in time order, because that takes the last element as the newest.
    [[nodiscard]] std::vector<TrendPoint> in(TimeSpan span) const {
        std::vector<TrendPoint> inside;
        for (const TrendPoint& p : points) {
            if (span.holds(p.time)) {
                inside.push_back(p);
            }
        }
        return inside;
    }
};

// `per_second` values a second from `from` for `seconds`, evenly spread over each second.
Pushed steady(TrendHistory& history, DayMillis from, int seconds, int per_second) {
    Pushed pushed;
    std::int64_t n = 0;
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < per_second; ++i) {
            // Multiplying before dividing spreads the values: 20 a second fall 50 ms apart. Above
            // 1,000 a second several share a millisecond; at 2,500, values 0, 1 and 2 are at 0 ms,
            // 3 and 4 at 1 ms. Times never go backwards.
            pushed.into(history, from + s * 1000 + i * 1000 / per_second, reading(n++));
        }
    }
    return pushed;
}

// `values` must be in time order, since its last element is what `last` is compared with.
void expect_statistics_of(const TrendStatistics& stats, const std::vector<TrendPoint>& values) {
    ASSERT_EQ(stats.count, values.size());
    // With no values only the count is compared; front() and back() need at least one element.
    if (values.empty()) {
        return;
    }
    double sum = 0;
    double low = values.front().value;
    double high = values.front().value;
    for (const TrendPoint& p : values) {
        sum += p.value;
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    EXPECT_EQ(stats.minimum, low);
    EXPECT_EQ(stats.maximum, high);
    // The history may add the values up in another order or in parts, which rounds differently, so
    // the mean gets a tolerance. Minimum, maximum and last are values as given and must match
    // exactly.
    EXPECT_NEAR(stats.mean, sum / static_cast<double>(values.size()), 1e-9);
    EXPECT_EQ(stats.last, values.back().value);
}

TEST(TrendHistoryStatistics, LastMinimumMaximumMeanAndCountOfASpan) {
    TrendHistory history;
    Pushed pushed;
    const double values[] = {3, 1, 5, 2, 4};
    for (int i = 0; i < 5; ++i) {
        pushed.into(history, hms(12, 0, i), values[i]);
    }
    EXPECT_EQ(history.statistics({0, kMillisPerDay}),
              (TrendStatistics{.count = 5, .last = 4, .minimum = 1, .maximum = 5, .mean = 3}));
    // The end is left out: the span holds 1 at 12:00:01 and 5 at 12:00:02, but not 2 at 12:00:03.
    // Hence count 2, last 5 and mean 3.
    EXPECT_EQ(history.statistics({hms(12, 0, 1), hms(12, 0, 3)}),
              (TrendStatistics{.count = 2, .last = 5, .minimum = 1, .maximum = 5, .mean = 3}));
    EXPECT_EQ(history.statistics({hms(13, 0, 0), hms(14, 0, 0)}).count, 0u);
    EXPECT_EQ(history.statistics({hms(12, 0, 3), hms(12, 0, 1)}).count, 0u);  // backwards
    // The extent ends one millisecond after the newest value, so that, as a span without its end,
    // it still holds that value.
    EXPECT_EQ(history.extent(), (TimeSpan{hms(12, 0, 0), hms(12, 0, 4) + 1}));
    EXPECT_EQ(history.day(), kDay);
    EXPECT_EQ(TrendHistory().statistics({0, kMillisPerDay}).count, 0u);
}

// Values older than ten minutes are summed up per second, and a span of whole seconds says the
// same of them as it did while they were held one by one.
TEST(TrendHistoryStatistics, SummedSecondsAnswerAsTheValuesDid) {
    TrendHistory history;
    const Pushed pushed = steady(history, hms(9, 0, 0), 20 * 60, 50);
    const TimeSpan early{hms(9, 0, 0), hms(9, 5, 0)};
    const TimeSpan late{hms(9, 15, 0), hms(9, 20, 0)};
    // The newest second is 9:19:59, so values are held from 9:10:00 on. This span takes sums
    // before that and single values after it, and its odd bounds are still whole seconds, as a
    // summed second cannot be split.
    const TimeSpan across{hms(9, 7, 3), hms(9, 13, 41)};
    EXPECT_FALSE(history.held_one_by_one(early));
    EXPECT_TRUE(history.held_one_by_one(late));
    // One summed second in the span is enough for the answer to be false.
    EXPECT_FALSE(history.held_one_by_one(across));
    for (const TimeSpan& span : {early, late, across, TimeSpan{0, kMillisPerDay}}) {
        SCOPED_TRACE(span.from);
        expect_statistics_of(history.statistics(span), pushed.in(span));
    }
}

struct PointsCase {
    const char* name;
    TimeSpan span;
    int columns;
};

void PrintTo(const PointsCase& c, std::ostream* out) {
    *out << c.name;
}

// Twenty minutes at 20 values a second from 10:00: the first ten minutes are summed up.
class TrendHistoryPoints : public testing::TestWithParam<PointsCase> {
  protected:
    static constexpr DayMillis kStart = hms(10, 0, 0);
    // The newest second is 10:19:59; ten minutes of seconds up to it are held one by one.
    static constexpr DayMillis kHeldFrom = hms(10, 10, 0);

    // `steady` already pushes into `history` here, which works because `history` is declared
    // before `pushed` and so is constructed first. Swapping the two members would push into an
    // object not yet constructed.
    TrendHistoryPoints() : pushed(steady(history, kStart, 20 * 60, 20)) {}

    // Where the drawing puts a value: a summed second at its first millisecond.
    static DayMillis drawn_at(DayMillis time) {
        // Integer division cuts off the milliseconds: 10:00:03.450 becomes 10:00:03.000.
        return time >= kHeldFrom ? time : time / 1000 * 1000;
    }

    TrendHistory history;
    Pushed pushed;
};

TEST_P(TrendHistoryPoints, AtMostTwoAColumnItsExtremesInTimeOrder) {
    const PointsCase& c = GetParam();
    const std::vector<TrendPoint> drawn = history.points(c.span, c.columns);
    const std::int64_t length = c.span.to - c.span.from;
    // A column is at least one millisecond wide: 5,000 columns asked of a 7 ms span become 7.
    const std::int64_t columns = std::min<std::int64_t>(c.columns, length);
    // `columns` is 64 bits wide, and so is the product: a whole day in 1,000 columns reaches
    // 86,400,000,000. In the "Summed" case, 1,000 ms after the start is column 1000 * 777 /
    // 600,000 = 1.
    const auto column_of = [&](DayMillis t) { return (t - c.span.from) * columns / length; };

    std::map<std::int64_t, std::pair<double, double>> extremes;  // of the values given
    for (const TrendPoint& p : pushed.points) {
        const DayMillis t = drawn_at(p.time);
        // The place of drawing decides, not the value's own time, so a summed second goes whole
        // into the column of its first millisecond.
        if (!c.span.holds(t)) {
            continue;
        }
        auto [it, fresh] = extremes.try_emplace(column_of(t), p.value, p.value);
        if (!fresh) {
            it->second.first = std::min(it->second.first, p.value);
            it->second.second = std::max(it->second.second, p.value);
        }
    }
    std::map<std::int64_t, std::vector<double>> shown;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_TRUE(c.span.holds(drawn[i].time));
        if (i > 0) {
            // Equal times are allowed: the lowest and highest value of one summed second are both
            // drawn at its first millisecond.
            ASSERT_LE(drawn[i - 1].time, drawn[i].time) << "point " << i;
        }
        shown[column_of(drawn[i].time)].push_back(drawn[i].value);
    }
    // Columns without values must stay without points. Equal sizes, together with at() below
    // throwing on an unknown column, make the two sets of columns the same.
    ASSERT_EQ(shown.size(), extremes.size());
    for (const auto& [column, values] : shown) {
        const auto [low, high] = extremes.at(column);
        const std::vector<double> expected =
            low == high ? std::vector<double>{low} : std::vector<double>{low, high};
        // Either extreme may come first in time, so the values are sorted before comparing. A
        // third point in a column, or a flat column drawn twice, fails here too.
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, expected) << "column " << column;
    }
}

// The narrow cases in numbers: one second in 100 columns gives 10 ms each, with values 50 ms
// apart, so most columns stay empty; the 7 ms span holds a single value. The last case starts
// below zero and ends after midnight.
INSTANTIATE_TEST_SUITE_P(
    Spans, TrendHistoryPoints,
    testing::Values(
        PointsCase{"HeldOneByOne", {hms(10, 15, 0), hms(10, 16, 0)}, 800},
        PointsCase{"Summed", {hms(10, 0, 0), hms(10, 10, 0)}, 777},
        PointsCase{"AcrossBoth", {hms(10, 2, 0), hms(10, 20, 0)}, 1920},
        PointsCase{"WholeDay", {0, kMillisPerDay}, 1000},
        PointsCase{"OneColumn", {hms(10, 0, 0), hms(10, 20, 0)}, 1},
        PointsCase{"ColumnsNarrowerThanAValue", {hms(10, 19, 0), hms(10, 19, 1)}, 100},
        PointsCase{"ColumnsNarrowerThanAMillisecond", {hms(10, 19, 0), hms(10, 19, 0, 7)}, 5000},
        PointsCase{"SpanBeyondTheDay", {-5000, kMillisPerDay + 5000}, 640}),
    test::case_name<PointsCase>);

TEST(TrendHistoryPointsEdges, FlatColumnIsOnePointAndNoColumnsNone) {
    TrendHistory history;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(history.push(at(hms(8, 0, 0, i * 10)), 2.5));
    }
    // Ten equal values from 0 to 90 ms have one extreme, drawn at the time of the first.
    EXPECT_EQ(history.points({hms(8, 0, 0), hms(8, 0, 1)}, 1),
              std::vector<TrendPoint>{(TrendPoint{hms(8, 0, 0), 2.5})});
    EXPECT_TRUE(history.points({hms(8, 0, 0), hms(8, 0, 1)}, 0).empty());
    EXPECT_TRUE(history.points({hms(8, 0, 0), hms(8, 0, 1)}, -3).empty());
    EXPECT_TRUE(history.points({hms(8, 0, 1), hms(8, 0, 0)}, 10).empty());
    EXPECT_TRUE(TrendHistory().points({0, kMillisPerDay}, 100).empty());
}

// A stamp a little behind the newest goes to its place; one far behind to its second's sum.
TEST(TrendHistoryOrder, StampsGoingBackwardsGoToTheirPlace) {
    TrendHistory history;
    ASSERT_TRUE(history.push(at(hms(12, 0, 10)), 1));
    ASSERT_TRUE(history.push(at(hms(12, 0, 9, 500)), 2));
    ASSERT_TRUE(history.push(at(hms(12, 0, 9, 800)), 3));
    // Same stamp as the first value: equal times keep the order of pushing, so 4 comes after 1 and
    // is the last.
    ASSERT_TRUE(history.push(at(hms(12, 0, 10)), 4));
    std::vector<TrendPoint> order;
    history.for_each_value({0, kMillisPerDay}, [&](const TrendPoint& p) { order.push_back(p); });
    EXPECT_EQ(order, (std::vector<TrendPoint>{{hms(12, 0, 9, 500), 2},
                                              {hms(12, 0, 9, 800), 3},
                                              {hms(12, 0, 10), 1},
                                              {hms(12, 0, 10), 4}}));
    EXPECT_EQ(history.statistics({0, kMillisPerDay}).last, 4);

    ASSERT_TRUE(history.push(at(hms(11, 45, 0, 250)), -7));
    // Pushed later but stamped earlier, so `last` stays -7, the value at 250 ms. The mean is (-7 +
    // 9) / 2 = 1, and the extent below still starts at exactly 100 ms although the second is
    // summed.
    ASSERT_TRUE(history.push(at(hms(11, 45, 0, 100)), 9));
    const TimeSpan late{hms(11, 45, 0), hms(11, 45, 1)};
    EXPECT_FALSE(history.held_one_by_one(late));
    EXPECT_EQ(history.statistics(late),
              (TrendStatistics{.count = 2, .last = -7, .minimum = -7, .maximum = 9, .mean = 1}));
    EXPECT_EQ(history.statistics({0, kMillisPerDay}).count, 6u);
    EXPECT_EQ(history.extent(), (TimeSpan{hms(11, 45, 0, 100), hms(12, 0, 10) + 1}));
}

// A clock put back by minutes, over and over: every value stays counted and in time order.
TEST(TrendHistoryOrder, ClockSwingingBackAndForthLosesNothing) {
    TrendHistory history;
    Pushed pushed;
    DayMillis t = hms(14, 0, 0);
    for (int i = 0; i < 120'000; ++i) {
        // Each round climbs 299,990 ms and falls back 420,000, a net loss of about two minutes.
        // The peak is 14:04:59.990 in the first round; the fourth starts at 13:53:59.970, more
        // than ten minutes behind it, so late stamps also reach seconds already summed.
        t += (i % 30'000 == 29'999) ? -7 * kMinute : 10;
        pushed.into(history, t, reading(i));
    }
    expect_statistics_of(history.statistics({0, kMillisPerDay}), [&] {
        std::vector<TrendPoint> by_time = pushed.points;
        // Stable, because rounds overlap on the same 10 ms steps and equal stamps must keep the
        // order of pushing.
        std::stable_sort(by_time.begin(), by_time.end(),
                         [](const TrendPoint& a, const TrendPoint& b) { return a.time < b.time; });
        return by_time;
    }());
    DayMillis previous = -1;
    std::size_t out_of_order = 0;
    history.for_each_value({0, kMillisPerDay}, [&](const TrendPoint& p) {
        out_of_order += p.time < previous ? 1 : 0;
        previous = p.time;
    });
    EXPECT_EQ(out_of_order, 0u);
}

TEST(TrendHistoryDays, MidnightStartsTheDayAfresh) {
    constexpr CalendarDay kNext{2026, 12, 21};
    TrendHistory history;
    ASSERT_TRUE(history.push(at(hms(23, 59, 59, 500)), 1));
    ASSERT_TRUE(history.push(at(hms(0, 0, 0, 200), kNext), 2));
    EXPECT_EQ(history.day(), kNext);
    EXPECT_EQ(history.statistics({0, kMillisPerDay}),
              (TrendStatistics{.count = 1, .last = 2, .minimum = 2, .maximum = 2, .mean = 2}));

    // A line begun before midnight and ended after it: its stamp is of the day gone.
    EXPECT_FALSE(history.push(at(hms(23, 59, 59, 900)), 3));
    // Only the refused value counts as dropped; the one cleared away at midnight does not.
    EXPECT_EQ(history.dropped(), 1u);
    EXPECT_EQ(history.value_count(), 1u);

    // The clock alone moves the day on, with no value at all.
    history.advance_to(at(hms(0, 0, 1), CalendarDay{2026, 12, 22}));
    EXPECT_EQ(history.day(), (CalendarDay{2026, 12, 22}));
    EXPECT_EQ(history.value_count(), 0u);
    EXPECT_FALSE(history.extent().has_value());
    // ... and a clock put back over midnight changes nothing.
    history.advance_to(at(hms(23, 0, 0), kNext));
    EXPECT_EQ(history.day(), (CalendarDay{2026, 12, 22}));
    // Months and years roll over too.
    ASSERT_TRUE(history.push(at(hms(0, 0, 0), CalendarDay{2027, 1, 1}), 5));
    EXPECT_EQ(history.day(), (CalendarDay{2027, 1, 1}));
}

TEST(TrendHistoryDays, ClockAloneSumsUpWhatAges) {
    TrendHistory history;
    ASSERT_TRUE(history.push(at(hms(12, 0, 0)), 1));
    const TimeSpan first{hms(12, 0, 0), hms(12, 0, 1)};
    // With 12:09:59 as the newest second, 12:00:00 is the oldest of the 600 held. One second more
    // pushes it out, and its value then counts through the sum.
    history.advance_to(at(hms(12, 9, 59)));
    EXPECT_TRUE(history.held_one_by_one(first));
    history.advance_to(at(hms(12, 10, 0)));
    EXPECT_FALSE(history.held_one_by_one(first));
    EXPECT_EQ(history.statistics(first).count, 1u);
}

TEST(TrendHistoryValues, InfinityAndNanAreDropped) {
    TrendHistory history;
    EXPECT_FALSE(history.push(at(hms(1, 0, 0)), std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(history.push(at(hms(1, 0, 0)), -std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(history.push(at(hms(1, 0, 0)), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(history.dropped(), 3u);
    EXPECT_EQ(history.value_count(), 0u);
    // The largest finite double is accepted: being finite is what counts, not size.
    EXPECT_TRUE(history.push(at(hms(1, 0, 0)), std::numeric_limits<double>::max()));
}

// Far more values a second than any line carries: the oldest seconds are summed up early, the
// memory stays bounded, and the statistics still count every value.
TEST(TrendHistoryMemory, FloodIsSummedUpEarly) {
    // Room for twice the most values held, plus 8 MiB for all the rest.
    constexpr std::size_t kBound =
        2 * TrendHistory::kMostHeldValues * sizeof(TrendPoint) + (std::size_t{8} << 20);
    TrendHistory spread;
    // 1.5 million values within exactly ten minutes: by age alone none would be summed yet, so the
    // first minute being summed below comes from their number.
    const Pushed many = steady(spread, hms(6, 0, 0), 10 * 60, 2500);
    EXPECT_LT(spread.memory_bytes(), kBound);
    EXPECT_TRUE(spread.held_one_by_one({hms(6, 9, 0), hms(6, 10, 0)}));
    EXPECT_FALSE(spread.held_one_by_one({hms(6, 0, 0), hms(6, 1, 0)}));
    expect_statistics_of(spread.statistics({0, kMillisPerDay}), many.points);

    TrendHistory one_second;
    Pushed same;
    for (int i = 0; i < 1'500'000; ++i) {
        // All in one second, with stamps running from 0 to 999 ms 1,500 times over, so there is no
        // older second to sum up instead. Each value equals its millisecond, which gives the
        // extremes 0 and 999.
        same.into(one_second, hms(7, 0, 0, i % 1000), i % 1000);
    }
    EXPECT_LT(one_second.memory_bytes(), kBound);
    const TrendStatistics stats = one_second.statistics({0, kMillisPerDay});
    EXPECT_EQ(stats.count, 1'500'000u);
    EXPECT_EQ(stats.minimum, 0);
    EXPECT_EQ(stats.maximum, 999);
}

// Once ten minutes are held, a history at 1,000 values a second takes no more for the rest of
// the day: twenty minutes show what a whole day takes.
TEST(TrendHistoryMemory, AThousandASecondStaysUnder20MiB) {
    TrendHistory history;
    for (std::int64_t n = 0; n < 20 * 60 * 1000; ++n) {
        ASSERT_TRUE(history.push(at(hms(15, 0, 0) + static_cast<DayMillis>(n)), reading(n)));
    }
    EXPECT_LT(history.memory_bytes(), std::size_t{20} << 20);
    EXPECT_EQ(history.value_count(), 1'200'000u);
}

// The history filled from the files, handed to the one that took records meanwhile: nothing
// counted twice, nothing lost.
TEST(TrendHistoryMerge, FilledHistoryJoinsTheLiveOne) {
    TrendHistory filled;
    const Pushed from_files = steady(filled, hms(11, 0, 0), 60 * 60 + 40, 10);
    TrendHistory live;
    const Pushed meanwhile = steady(live, hms(12, 0, 30), 30, 10);

    // The files reach 12:00:39.900 and the live values start at 12:00:30, so ten seconds overlap.
    // Ending the merged span at the first live value takes 36,300 of the 36,400 filled values;
    // with 300 live ones that makes 36,600. The live history must hold a value, or `extent()` has
    // nothing to give.
    live.merge(filled, {0, live.extent()->from});
    std::vector<TrendPoint> all = from_files.in({0, hms(12, 0, 30)});
    all.insert(all.end(), meanwhile.points.begin(), meanwhile.points.end());
    EXPECT_EQ(live.value_count(), all.size());
    expect_statistics_of(live.statistics({0, kMillisPerDay}), all);
    expect_statistics_of(live.statistics({hms(11, 0, 0), hms(11, 30, 0)}),
                         from_files.in({hms(11, 0, 0), hms(11, 30, 0)}));

    TrendHistory empty;
    // A history without values takes over the day of the one merged into it.
    empty.merge(filled, {0, kMillisPerDay});
    EXPECT_EQ(empty.day(), kDay);
    EXPECT_EQ(empty.value_count(), filled.value_count());
    EXPECT_EQ(empty.extent(), filled.extent());
    expect_statistics_of(empty.statistics({0, kMillisPerDay}), from_files.points);

    TrendHistory other_day;
    ASSERT_TRUE(other_day.push(at(hms(1, 0, 0), CalendarDay{2026, 12, 19}), 1));
    // Unlike a push stamped a day later, merging a later day does not move this history on: its
    // own value stays and nothing is added.
    other_day.merge(filled, {0, kMillisPerDay});
    EXPECT_EQ(other_day.value_count(), 1u);
}

}  // namespace
}  // namespace sorvanta
