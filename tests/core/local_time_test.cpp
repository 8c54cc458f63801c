// SPDX-License-Identifier: GPL-3.0-or-later
// Real time to local time, converted once a second: at every change of second, minute and day,
// and of the time zone's offset, it reads as a fresh conversion does.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/local_time.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"

namespace sorvanta {
namespace {

// Central European time with its summer time, as a rule: no time-zone files needed.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

class InZone : public testing::Test {
  protected:
    InZone() { ::tzset(); }
    ~InZone() override {
        zone_.reset();
        ::tzset();
    }

  private:
    std::optional<test::ScopedEnv> zone_{std::in_place, "TZ", kZone};
};

LocalTime fresh(const timespec& real) {
    std::tm parts{};
    localtime_r(&real.tv_sec, &parts);
    return LocalTime{static_cast<std::uint16_t>(parts.tm_year + 1900),
                     static_cast<std::uint16_t>(parts.tm_mon + 1),
                     static_cast<std::uint16_t>(parts.tm_mday),
                     static_cast<std::uint16_t>(parts.tm_hour),
                     static_cast<std::uint16_t>(parts.tm_min),
                     static_cast<std::uint16_t>(parts.tm_sec),
                     static_cast<std::uint16_t>(real.tv_nsec / 1000000)};
}

timespec at_ms(std::time_t seconds, long ms) {
    return timespec{.tv_sec = seconds, .tv_nsec = ms * 1000000};
}

// `ms` milliseconds from the second `at` began, before it when negative.
timespec from(std::time_t at, long ms) {
    const long whole = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
    return at_ms(at + whole, ms - whole * 1000);
}

struct ChangeCase {
    const char* name;
    std::time_t at;           // the change, in seconds since the epoch
    LocalTime before, after;  // the last millisecond before it, and the change itself
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalTimeAcross : public InZone, public testing::WithParamInterface<ChangeCase> {};

// Read every 7 ms from two seconds before the change to two after, by one converter: each
// reading is what a fresh conversion gives, and the two moments at the change read as told.
TEST_P(LocalTimeAcross, ReadsAsAFreshConversion) {
    const ChangeCase& change = GetParam();
    LocalTimeConverter converter;
    for (long ms = -2000; ms <= 2000; ms += 7) {
        const timespec real = from(change.at, ms);
        ASSERT_EQ(converter.at(real), fresh(real)) << ms << " ms from the change";
    }
    EXPECT_EQ(converter.at(at_ms(change.at - 1, 999)), change.before);
    EXPECT_EQ(converter.at(at_ms(change.at, 0)), change.after);
    // Going back, as a clock set back by hand does.
    EXPECT_EQ(converter.at(at_ms(change.at - 1, 999)), change.before);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LocalTimeAcross,
    testing::Values(
        ChangeCase{"Second", 1117008001, {2005, 5, 25, 10, 0, 0, 999}, {2005, 5, 25, 10, 0, 1, 0}},
        ChangeCase{"Minute", 1117008060, {2005, 5, 25, 10, 0, 59, 999}, {2005, 5, 25, 10, 1, 0, 0}},
        ChangeCase{"MidnightAtTheMonthsEnd",
                   1117576800,
                   {2005, 5, 31, 23, 59, 59, 999},
                   {2005, 6, 1, 0, 0, 0, 0}},
        // 02:00 winter time becomes 03:00 summer time.
        ChangeCase{"SummerTimeBegins",
                   1111885200,
                   {2005, 3, 27, 1, 59, 59, 999},
                   {2005, 3, 27, 3, 0, 0, 0}},
        // 03:00 summer time becomes 02:00 winter time: the hour from 02:00 comes twice.
        ChangeCase{"SummerTimeEnds",
                   1130634000,
                   {2005, 10, 30, 2, 59, 59, 999},
                   {2005, 10, 30, 2, 0, 0, 0}}),
    test::case_name<ChangeCase>);

// The system's clock reads as a conversion of the real time around it does.
TEST_F(InZone, SystemLocalTimeIsTheRealTimeConverted) {
    for (int i = 0; i < 1000; ++i) {
        timespec before{};
        ::clock_gettime(CLOCK_REALTIME, &before);
        const LocalTime now = system_local_time();
        timespec after{};
        ::clock_gettime(CLOCK_REALTIME, &after);
        // Unless the second changed between the readings, all three agree to the second.
        if (before.tv_sec == after.tv_sec) {
            LocalTime expected = fresh(before);
            expected.millisecond = now.millisecond;
            ASSERT_EQ(now, expected);
            ASSERT_GE(now.millisecond, before.tv_nsec / 1000000);
            ASSERT_LE(now.millisecond, after.tv_nsec / 1000000);
        }
    }
}

}  // namespace
}  // namespace sorvanta
