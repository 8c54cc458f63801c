// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "trend/iso_time.h"
#include "trend/trend_export.h"

namespace sorvanta {
namespace {

// Central European time, with its DST rule spelled out, so no time zone database is needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The C library's time zone for one test.
class ScopedZone {
  public:
    // The member is set up before the body runs, so TZ already holds the new zone when tzset reads
    // it.
    explicit ScopedZone(const char* zone) : env_(std::in_place, "TZ", zone) { tzset(); }
    // The variable must be put back before tzset is called. Left to the member's own destruction,
    // which comes after this body, tzset would read the test's zone again and later tests would
    // run in it.
    ~ScopedZone() {
        env_.reset();
        tzset();
    }
    // One object stands for one change of the process-wide zone, so it is neither copied nor
    // assigned.
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

  private:
    // Optional only so that the destructor can end the setting early, ahead of its tzset call.
    std::optional<test::ScopedEnv> env_;
};

// Milliseconds since midnight: hms(11, 5, 3, 250) is 39,903 seconds and 250 ms, thus 39,903,250.
constexpr DayMillis hms(int h, int m, int s, int ms = 0) {
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

// Undoes hms: 39,903,250 gives hour 11, minute 665 % 60 = 5, second 39,903 % 60 = 3 and
// millisecond 250. The hour is not wrapped, so ms must stay below one day. The casts are needed
// because braces refuse narrowing.
LocalTime at(CalendarDay day, DayMillis ms) {
    return LocalTime{day.year,
                     day.month,
                     day.day,
                     static_cast<std::uint16_t>(ms / 3'600'000),
                     static_cast<std::uint16_t>(ms / 60'000 % 60),
                     static_cast<std::uint16_t>(ms / 1000 % 60),
                     static_cast<std::uint16_t>(ms % 1000)};
}

// The zone is a POSIX TZ string, whose sign runs against the ISO one: "NPT-5:45" lies east of UTC
// and is written +05:45.
struct IsoCase {
    const char* name;
    const char* zone;
    CalendarDay day;
    DayMillis time;
    const char* text;
};

void PrintTo(const IsoCase& c, std::ostream* out) {
    *out << c.name;
}

class IsoTime : public testing::TestWithParam<IsoCase> {};

// The zone has to be in force before any offset is asked for. The offset is then taken in two
// ways, straight from utc_offset_seconds and through a DayOffsets made for the day, and both must
// agree.
TEST_P(IsoTime, LocalTimeWithItsOffsetAtThatMoment) {
    const IsoCase& c = GetParam();
    const ScopedZone zone(c.zone);
    std::string text;
    append_iso_time(text, c.day, c.time, utc_offset_seconds(c.day, c.time));
    EXPECT_EQ(text, c.text);
    DayOffsets offsets(c.day);
    EXPECT_EQ(offsets.at(c.time), utc_offset_seconds(c.day, c.time));
}

// In spring the clock jumps from 02:00 to 03:00, so 01:59:59.999 and 03:00 are neighbouring
// moments with different offsets. In autumn the hour from 02:00 to 03:00 runs twice and a local
// time in it has two possible offsets, so the rows stand on either side of it. The half-hour and
// quarter-hour zones check the minutes of the offset, and its sign west of UTC.
INSTANTIATE_TEST_SUITE_P(
    Zones, IsoTime,
    testing::Values(
        IsoCase{"Winter",
                kCentralEurope,
                {2026, 12, 20},
                hms(11, 5, 3, 250),
                "2026-12-20T11:05:03.250+01:00"},
        IsoCase{
            "Summer", kCentralEurope, {2026, 7, 1}, hms(0, 0, 0), "2026-07-01T00:00:00.000+02:00"},
        IsoCase{"LastMomentBeforeSpringChange",
                kCentralEurope,
                {2026, 3, 29},
                hms(1, 59, 59, 999),
                "2026-03-29T01:59:59.999+01:00"},
        IsoCase{"FirstMomentAfterSpringChange",
                kCentralEurope,
                {2026, 3, 29},
                hms(3, 0, 0),
                "2026-03-29T03:00:00.000+02:00"},
        IsoCase{"BeforeAutumnChange",
                kCentralEurope,
                {2026, 10, 25},
                hms(1, 59, 0),
                "2026-10-25T01:59:00.000+02:00"},
        IsoCase{"AfterAutumnChange",
                kCentralEurope,
                {2026, 10, 25},
                hms(3, 0, 0),
                "2026-10-25T03:00:00.000+01:00"},
        IsoCase{"LastMillisecondOfTheDay",
                kCentralEurope,
                {2026, 12, 31},
                kMillisPerDay - 1,
                "2026-12-31T23:59:59.999+01:00"},
        IsoCase{"Utc", "UTC0", {2026, 12, 20}, hms(11, 5, 3, 250), "2026-12-20T11:05:03.250+00:00"},
        IsoCase{"WestOfUtcWithHalfHour",
                "NST3:30NDT,M3.2.0,M11.1.0",
                {2026, 1, 15},
                hms(9, 0, 0),
                "2026-01-15T09:00:00.000-03:30"},
        IsoCase{"WestOfUtcInSummer",
                "NST3:30NDT,M3.2.0,M11.1.0",
                {2026, 7, 15},
                hms(9, 0, 0),
                "2026-07-15T09:00:00.000-02:30"},
        IsoCase{"EastWithQuarterHour",
                "NPT-5:45",
                {2026, 7, 15},
                hms(9, 0, 0),
                "2026-07-15T09:00:00.000+05:45"}),
    test::case_name<IsoCase>);

constexpr CalendarDay kDay{2026, 12, 20};

// Recent values are still held singly, so each one gets its own row with its own milliseconds.
TEST(TrendCsv, ValuesHeldOneByOneAreRowsOfTimeAndValue) {
    const ScopedZone zone(kCentralEurope);
    TrendHistory history;
    ASSERT_TRUE(history.push(at(kDay, hms(11, 5, 3, 250)), 12.345));
    ASSERT_TRUE(history.push(at(kDay, hms(11, 5, 3, 500)), -0.1));
    ASSERT_TRUE(history.push(at(kDay, hms(11, 5, 4, 0)), 1e-7));
    ASSERT_TRUE(history.push(at(kDay, hms(11, 6, 0, 0)), 2));  // outside the span
    // The span's end is not part of it: the value at exactly 11:06:00 is left out.
    const TimeSpan span{hms(11, 5, 0), hms(11, 6, 0)};
    EXPECT_EQ(export_form(history, span), ExportForm::kValues);
    EXPECT_EQ(trend_csv(history, span, "g"),
              "time,value,unit\r\n"
              "2026-12-20T11:05:03.250+01:00,12.345,g\r\n"
              "2026-12-20T11:05:03.500+01:00,-0.1,g\r\n"
              "2026-12-20T11:05:04.000+01:00,1e-07,g\r\n");
}

// Once values are summed, a row stands for one second: 1, 4 and 2.5 within 08:00:00 give minimum
// 1, maximum 4, mean 7.5 / 3 = 2.5 and last 2.5. The second 08:00:01 had no value and gets no row.
TEST(TrendCsv, SummedSecondsAreRowsOfTheirFigures) {
    const ScopedZone zone(kCentralEurope);
    TrendHistory history;
    ASSERT_TRUE(history.push(at(kDay, hms(8, 0, 0, 100)), 1));
    ASSERT_TRUE(history.push(at(kDay, hms(8, 0, 0, 600)), 4));
    ASSERT_TRUE(history.push(at(kDay, hms(8, 0, 0, 900)), 2.5));
    ASSERT_TRUE(history.push(at(kDay, hms(8, 0, 2, 0)), -3));
    ASSERT_TRUE(history.push(at(kDay, hms(9, 0, 0)), 7));  // the others are past ten minutes
    const TimeSpan morning{hms(8, 0, 0), hms(8, 30, 0)};
    EXPECT_EQ(export_form(history, morning), ExportForm::kSeconds);
    EXPECT_EQ(trend_csv(history, morning, "kPa"),
              "time,min,max,mean,last,unit\r\n"
              "2026-12-20T08:00:00.000+01:00,1,4,2.5,2.5,kPa\r\n"
              "2026-12-20T08:00:02.000+01:00,-3,-3,-3,-3,kPa\r\n");

    // A span reaching into both parts is written a second a row throughout.
    EXPECT_EQ(trend_csv(history, {hms(8, 0, 2), kMillisPerDay}),
              "time,min,max,mean,last,unit\r\n"
              "2026-12-20T08:00:02.000+01:00,-3,-3,-3,-3,\r\n"
              "2026-12-20T09:00:00.000+01:00,7,7,7,7,\r\n");
}

// The two values lie on either side of the clock change, so each row needs the offset of its own
// moment and not one for the day. With no unit given the last field is empty, but its comma stays.
TEST(TrendCsv, DstChangeWithinTheDay) {
    const ScopedZone zone(kCentralEurope);
    constexpr CalendarDay kChange{2026, 3, 29};
    TrendHistory history;
    ASSERT_TRUE(history.push(at(kChange, hms(1, 30, 0)), 1));
    ASSERT_TRUE(history.push(at(kChange, hms(3, 30, 0)), 2));
    EXPECT_EQ(trend_csv(history, {0, kMillisPerDay}),
              "time,min,max,mean,last,unit\r\n"
              "2026-03-29T01:30:00.000+01:00,1,1,1,1,\r\n"
              "2026-03-29T03:30:00.000+02:00,2,2,2,2,\r\n");
}

TEST(TrendCsv, EmptyHistoryGivesTheHeaderAlone) {
    // A history that never took a value has no day either, and the export must still write its
    // header.
    EXPECT_EQ(trend_csv(TrendHistory(), {0, kMillisPerDay}), "time,value,unit\r\n");
    TrendHistory history;
    ASSERT_TRUE(history.push(at(kDay, hms(8, 0, 0)), 1));
    EXPECT_EQ(trend_csv(history, {hms(9, 0, 0), hms(10, 0, 0)}), "time,value,unit\r\n");
}

// Rows reach the stream whole however many there are.
TEST(TrendCsv, LongExportToAStream) {
    const ScopedZone zone("UTC0");
    TrendHistory history;
    // 300,000 ms in steps of 2 make 150,000 values over five minutes, few enough minutes for them
    // all to be held one by one. The value equals its time offset, so the last row is 299,998 at
    // 12:04:59.998.
    for (DayMillis t = 0; t < 300'000; t += 2) {
        ASSERT_TRUE(history.push(at(kDay, hms(12, 0, 0) + t), t));
    }
    std::ostringstream out;
    write_trend_csv(out, history, {0, kMillisPerDay}, "mV");
    const std::string csv = out.str();
    constexpr std::size_t kRows = 150'000;
    // One more line end than there are values, for the header.
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), kRows + 1);
    EXPECT_TRUE(csv.ends_with("2026-12-20T12:04:59.998+00:00,299998,mV\r\n"));
}

// A unit is one field however it is spelled.
TEST(TrendCsv, AUnitWithACommaOrAQuoteIsQuoted) {
    // A field is quoted only when it needs to be, and a quote within it is doubled: in" becomes
    // "in""" in the file.
    EXPECT_EQ(csv_field("g"), "g");
    EXPECT_EQ(csv_field("kg,net"), "\"kg,net\"");
    EXPECT_EQ(csv_field("in\""), "\"in\"\"\"");
    const ScopedZone zone("UTC0");
    TrendHistory history;
    ASSERT_TRUE(history.push(at(kDay, hms(12, 0, 0)), 1));
    EXPECT_EQ(trend_csv(history, {0, kMillisPerDay}, "kg,net"),
              "time,value,unit\r\n2026-12-20T12:00:00.000+00:00,1,\"kg,net\"\r\n");
}

}  // namespace
}  // namespace sorvanta
