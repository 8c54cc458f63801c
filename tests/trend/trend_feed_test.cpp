// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "acquisition/record_assembly.h"
#include "tests/support/fixed_clock.h"
#include "trend/trend_feed.h"

namespace sorvanta {
namespace {

using test::may25;

// Records as the session tells them: built by record assembly, stamped or not, standing at the
// stamp's moment to its precision.
struct Session {
    std::string stamp;
    std::string record;
    LocalTime at;

    [[nodiscard]] RecordEvent ended_at(const LocalTime& line_end) const {
        return {.text = record, .stamp = stamp, .line_ended = line_end, .at = at};
    }
};

Session stamped(const LocalTime& first_byte, const std::string& line, bool with_msec = true) {
    std::string stamp = format_stamp(first_byte, with_msec);
    LocalTime at = first_byte;
    at.millisecond = with_msec ? first_byte.millisecond : 0;
    return {stamp, stamp + "," + line, at};
}

RecordEvent bare(std::string_view record, const LocalTime& line_end) {
    return {.text = record, .stamp = {}, .line_ended = line_end, .at = line_end};
}

TEST(TrendFeed, StampedRecordsGoInAtTheirStamp) {
    TrendHistory history;
    TrendFeed feed(ValueOptions{});
    const LocalTime line_end = may25(4, 47, 1, 0);
    const Session balance = stamped(may25(4, 47, 0, 85), "ST,+0012.345 g");
    feed.take(balance.ended_at(line_end), history);
    EXPECT_EQ(feed.counts(), (TrendCounts{.values = 1}));
    EXPECT_EQ(feed.unit(), "g");
    // The stamp's time, not the line end's: as the files would give it.
    EXPECT_EQ(history.extent(), (TimeSpan{millis_of_day(may25(4, 47, 0, 85)),
                                          millis_of_day(may25(4, 47, 0, 85)) + 1}));
    EXPECT_EQ(history.statistics({0, kMillisPerDay}).last, 12.345);

    // A stamp without milliseconds stands at its whole second, as the files would give it.
    const Session whole = stamped(may25(4, 47, 2, 640), "ST,+0012.500 g", false);
    feed.take(whole.ended_at(may25(4, 47, 3, 0)), history);
    EXPECT_EQ(history.extent()->to, millis_of_day(may25(4, 47, 2, 0)) + 1);
}

TEST(TrendFeed, UnstampedRecordsGoInAtTheirLineEnd) {
    TrendHistory history;
    TrendFeed feed(ValueOptions{.position = 2, .separator = DecimalSeparator::kComma});
    feed.take(bare("S42,+0012,345 kg", may25(9, 0, 0, 500)), history);
    EXPECT_EQ(feed.counts().values, 1u);
    EXPECT_EQ(feed.unit(), "kg");
    EXPECT_EQ(history.extent()->from, millis_of_day(may25(9, 0, 0, 500)));
    EXPECT_EQ(history.statistics({0, kMillisPerDay}).last, 12.345);
}

TEST(TrendFeed, RecordsWithoutValueOrOfTheDayGoneAreCounted) {
    TrendHistory history;
    TrendFeed feed(ValueOptions{});
    const LocalTime midnight{2005, 5, 26, 0, 0, 0, 10};
    const Session overload = stamped(may25(23, 59, 59, 0), "ST,OL");
    feed.take(overload.ended_at(midnight), history);
    const Session empty_line = stamped(may25(23, 59, 59, 1), "");
    feed.take(empty_line.ended_at(midnight), history);
    feed.take(bare("2.5 g", midnight), history);  // the new day starts
    // Begun before midnight, ended after: its stamp is of the day gone.
    const Session late = stamped(may25(23, 59, 59, 999), "+1.0 g");
    feed.take(late.ended_at(midnight), history);
    EXPECT_EQ(feed.counts(), (TrendCounts{.values = 1, .without_value = 2, .dropped = 1}));
    EXPECT_EQ(history.day(), (CalendarDay{2005, 5, 26}));
    EXPECT_EQ(feed.unit(), "g");

    // The stamp's own digits are never the value.
    const Session no_number = stamped(LocalTime{2005, 5, 26, 0, 0, 1, 0}, "OK", false);
    feed.take(no_number.ended_at(midnight), history);
    EXPECT_EQ(feed.counts().without_value, 3u);
}

// A stamp of no real time (a clock that gave none; the files could not be read back at it)
// leaves the record at its line end, as it always has.
TEST(TrendFeed, AStampOfNoRealTimeLeavesTheRecordAtItsLineEnd) {
    TrendHistory history;
    TrendFeed feed(ValueOptions{});
    const LocalTime line_end = may25(6, 0, 0, 250);
    const Session leap = stamped(LocalTime{2005, 5, 25, 5, 59, 60, 100}, "+3.0 g");
    feed.take(leap.ended_at(line_end), history);
    EXPECT_EQ(feed.counts().values, 1u);
    EXPECT_EQ(history.extent()->from, millis_of_day(line_end));
}

}  // namespace
}  // namespace sorvanta
