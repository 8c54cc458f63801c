// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "trend/trend_view.h"

namespace sorvanta {
namespace {

// A moment of the day in milliseconds: at(9, 59, 10) is ((9 * 60 + 59) * 60 + 10) * 1000 =
// 35,950,000. Nothing checks the ranges, and the cases use it for lengths as well, such as at(0,
// 6, 24) for six minutes and 24 seconds.
constexpr DayMillis at(int hour, int minute, int second, int ms = 0) {
    return ((hour * 60 + minute) * 60 + second) * kMillisPerSecond + ms;
}
constexpr DayMillis kSecond = kMillisPerSecond;
constexpr DayMillis kMinute = kMillisPerMinute;
// Ten o'clock as a moment of the day, not a count of ten; it is also the anchor that wheel() and
// zoom() take when a case names none.
constexpr DayMillis kTen = at(10, 0, 0);

using Action = std::function<TimeAxisState(const TimeAxisState&, DayMillis now)>;

// Leaves the axis untouched, so that a case can check what a freshly chosen span shows without any
// act on it.
TimeAxisState as_is(const TimeAxisState& axis, DayMillis) {
    return axis;
}
// Goes through wheel_zoom_factor() as a turn of the wheel does, so 120 zooms by 0.8. The lambda
// copies its arguments, because the Action runs long after this call has returned.
Action wheel(int angle_delta, DayMillis anchor = kTen) {
    return [=](const TimeAxisState& axis, DayMillis now) {
        return zoomed(axis, now, anchor, wheel_zoom_factor(angle_delta));
    };
}
Action zoom(double factor, DayMillis anchor = kTen) {
    return
        [=](const TimeAxisState& axis, DayMillis now) { return zoomed(axis, now, anchor, factor); };
}
// A negative `by` moves towards earlier moments. The move stops at midnight on one side and at the
// newest moment on the other, and the span keeps its length at both stops.
Action drag(DayMillis by) {
    return [=](const TimeAxisState& axis, DayMillis now) { return panned(axis, now, by); };
}
// Feeds the axis left by `first` into `second`, both at the same `now`; only the case's `later`
// lets time pass. Two notches therefore multiply: ten minutes times 0.8 times 0.8 is 6.4 minutes,
// or 6:24.
Action then(Action first, Action second) {
    return [=](const TimeAxisState& axis, DayMillis now) { return second(first(axis, now), now); };
}
// Following again drops the zoomed length as well as the moved place: ten minutes dragged back and
// zoomed show the whole ten minutes up to now. It needs no settings, so it is passed by name where
// an Action is wanted.
TimeAxisState double_click(const TimeAxisState& axis, DayMillis) {
    return followed(axis);
}

// The user does `act` at `now` on a time axis showing `start`; the axis then shows `shown` at
// `later` (now, when not given).
struct AxisCase {
    std::string name;
    // Both the span chosen before the act and the one the axis must still name after it.
    TrendSpan start;
    DayMillis now;
    Action act;
    // The right edge lies outside the span, so a span that holds `now` ends at now + 1, and the
    // whole day ends at kMillisPerDay.
    TimeSpan shown;
    // A drag clears it, and it stays false even when the span is pushed forward again to the
    // newest moment. A zoom leaves it as it was.
    bool following;
    // Shows whether the span moves with time. The day halved at 10:00 goes from 36,000,001 ms to
    // 18,000,001, rounded up, so at 11:00 it runs from 06:00 to 11:00:00.001.
    std::optional<DayMillis> later = std::nullopt;
};

// GoogleTest finds this by the argument's namespace and prints the name when a case fails, in
// place of the struct's raw bytes. It has to stay in the namespace of the type.
void PrintTo(const AxisCase& c, std::ostream* out) {
    *out << c.name;
}

// Empty, since each case builds its own axis from its parameter. The suites below run under their
// prefix, as in Wheel/TrendTimeAxis, and so stay apart from the plain TEST of the same name.
class TrendTimeAxis : public testing::TestWithParam<AxisCase> {};

TEST_P(TrendTimeAxis, ShowsTheSpanTheUserAskedFor) {
    const AxisCase& c = GetParam();
    // The act runs once, at `now`. The next line may read the result at a later moment, which
    // tells a span that follows from one that stays put.
    const TimeAxisState axis = c.act(chosen_span(c.start), c.now);
    EXPECT_EQ(shown_span(axis, c.later.value_or(c.now)), c.shown);
    EXPECT_EQ(axis.following, c.following);
    EXPECT_EQ(axis.span, c.start);  // the span chosen stays chosen through wheel and drag
}

// The newest moment, `now`, is inside a following span: its right edge is just after it.
INSTANTIATE_TEST_SUITE_P(
    Spans, TrendTimeAxis,
    testing::Values(
        AxisCase{"MinuteEndsJustAfterNow",
                 TrendSpan::kMinute,
                 kTen,
                 as_is,
                 {kTen + 1 - kMinute, kTen + 1},
                 true},
        AxisCase{"TenMinutes",
                 TrendSpan::kTenMinutes,
                 kTen,
                 as_is,
                 {kTen + 1 - 10 * kMinute, kTen + 1},
                 true},
        AxisCase{"Hour", TrendSpan::kHour, kTen, as_is, {at(9, 0, 0, 1), kTen + 1}, true},
        AxisCase{"DayRunsFromMidnight", TrendSpan::kDay, kTen, as_is, {0, kTen + 1}, true},
        AxisCase{"DayJustAfterMidnightIsAMinuteWide",
                 TrendSpan::kDay,
                 at(0, 0, 5),
                 as_is,
                 {0, kMinute},
                 true},
        AxisCase{"HourEarlyInTheDayStartsAtMidnight",
                 TrendSpan::kHour,
                 at(0, 10, 0),
                 as_is,
                 {0, at(1, 0, 0)},
                 true},
        AxisCase{"MinuteAtTheDaysLastMillisecond",
                 TrendSpan::kMinute,
                 kMillisPerDay - 1,
                 as_is,
                 {kMillisPerDay - kMinute, kMillisPerDay},
                 true},
        AxisCase{"FollowingMovesWithTime",
                 TrendSpan::kMinute,
                 kTen,
                 as_is,
                 {at(10, 4, 0, 1), at(10, 5, 0, 1)},
                 true,
                 at(10, 5, 0)}),
    test::case_name<AxisCase>);

// The wheel over the plot: narrower or wider, round the newest moment while following, round
// the pointer's moment otherwise.
INSTANTIATE_TEST_SUITE_P(
    Wheel, TrendTimeAxis,
    testing::Values(
        AxisCase{"NotchAwayNarrowsByAFifthKeepingTheNewest",
                 TrendSpan::kTenMinutes,
                 kTen,
                 wheel(120),
                 {kTen + 1 - 8 * kMinute, kTen + 1},
                 true},
        AxisCase{"NotchTowardsWidensAgain",
                 TrendSpan::kTenMinutes,
                 kTen,
                 wheel(-120),
                 {kTen + 1 - 12 * kMinute - 30 * kSecond, kTen + 1},
                 true},
        AxisCase{"TwoNotchesOneAfterTheOther",
                 TrendSpan::kTenMinutes,
                 kTen,
                 then(wheel(120), wheel(120)),
                 {kTen + 1 - at(0, 6, 24), kTen + 1},
                 true},
        AxisCase{"ZoomedDayKeepsItsNewLengthAsTimeGoesOn",
                 TrendSpan::kDay,
                 kTen,
                 zoom(0.5),
                 {at(6, 0, 0), at(11, 0, 0, 1)},
                 true,
                 at(11, 0, 0)},
        AxisCase{"PointerMomentStaysInPlaceOnAMovedSpan",
                 TrendSpan::kTenMinutes,
                 kTen,
                 then(drag(-5 * kMinute), zoom(0.5, at(9, 50, 0, 1))),
                 {at(9, 47, 30, 1), at(9, 52, 30, 1)},
                 false},
        AxisCase{"NarrowestIsASecond",
                 TrendSpan::kMinute,
                 kTen,
                 zoom(0.0001),
                 {kTen + 1 - kSecond, kTen + 1},
                 true},
        AxisCase{
            "WidestIsTheDay", TrendSpan::kHour, at(23, 0, 0), zoom(100), {0, kMillisPerDay}, true},
        AxisCase{"NoFactorChangesNothing",
                 TrendSpan::kMinute,
                 kTen,
                 zoom(0),
                 {kTen + 1 - kMinute, kTen + 1},
                 true}),
    test::case_name<AxisCase>);

// Dragging moves the span and leaves it where it was put; a double-click follows again.
INSTANTIATE_TEST_SUITE_P(Drag, TrendTimeAxis,
                         testing::Values(AxisCase{"BackStopsFollowing",
                                                  TrendSpan::kMinute,
                                                  kTen,
                                                  drag(-30 * kSecond),
                                                  {at(9, 58, 30, 1), at(9, 59, 30, 1)},
                                                  false},
                                         AxisCase{"MovedSpanStaysAsTimeGoesOn",
                                                  TrendSpan::kMinute,
                                                  kTen,
                                                  drag(-30 * kSecond),
                                                  {at(9, 58, 30, 1), at(9, 59, 30, 1)},
                                                  false,
                                                  at(10, 30, 0)},
                                         AxisCase{"ForwardStopsAtTheNewest",
                                                  TrendSpan::kMinute,
                                                  kTen,
                                                  then(drag(-30 * kSecond), drag(5 * kMinute)),
                                                  {kTen + 1 - kMinute, kTen + 1},
                                                  false},
                                         AxisCase{"BackStopsAtMidnight",
                                                  TrendSpan::kHour,
                                                  at(2, 0, 0),
                                                  drag(-5 * 60 * kMinute),
                                                  {0, at(1, 0, 0)},
                                                  false},
                                         AxisCase{
                                             "DoubleClickFollowsTheChosenSpanAgain",
                                             TrendSpan::kTenMinutes,
                                             kTen,
                                             then(then(drag(-kMinute), wheel(240)), double_click),
                                             {kTen + 1 - 10 * kMinute, kTen + 1},
                                             true}),
                         test::case_name<AxisCase>);

TEST(TrendTimeAxis, PixelsBecomeMomentsOfTheShownSpan) {
    const TimeSpan shown{at(9, 59, 0), kTen};
    // A minute over 600 pixels is 100 ms a pixel, so pixel 300 stands 30 seconds after the left
    // edge.
    EXPECT_EQ(time_at(shown, 0, 600), at(9, 59, 0));
    EXPECT_EQ(time_at(shown, 300, 600), at(9, 59, 30));
    EXPECT_EQ(time_at(shown, 900, 600), kTen);  // past the plot: its edge
    EXPECT_EQ(time_at(shown, 10, 0), kTen);     // no plot yet
    // Dragging to the right brings earlier moments into view.
    EXPECT_EQ(drag_millis(shown, 60, 600), -6 * kSecond);
    // Six pixels to the left at 100 ms each bring in later moments, hence the positive 600.
    EXPECT_EQ(drag_millis(shown, -6, 600), 600);
    // With no width there is no scale to divide by, and the drag moves nothing.
    EXPECT_EQ(drag_millis(shown, 60, 0), 0);
    EXPECT_DOUBLE_EQ(wheel_zoom_factor(0), 1.0);
    // One notch of a usual wheel is 120. The two factors are reciprocals, 0.8 * 1.25 = 1, so a
    // notch in and a notch out bring back the length, within rounding and the narrowest and widest
    // spans.
    EXPECT_DOUBLE_EQ(wheel_zoom_factor(120), 0.8);
    EXPECT_DOUBLE_EQ(wheel_zoom_factor(-120), 1.25);
}

TEST(TrendRedraw, AtMostTenTimesASecondAndNoFasterThanAPixelMoves) {
    using std::chrono::milliseconds;
    // The interval is the time one pixel stands for, 60,000 / 600 = 100 ms, held between 100 and
    // 1000 ms.
    EXPECT_EQ(redraw_interval({0, kMinute}, 600), milliseconds(100));
    // A pixel here is under 2 ms, so the lower bound decides.
    EXPECT_EQ(redraw_interval({0, kSecond}, 600), milliseconds(100));
    EXPECT_EQ(redraw_interval({0, 5 * kMinute}, 600), milliseconds(500));
    EXPECT_EQ(redraw_interval({0, 10 * kMinute}, 600), milliseconds(1000));
    // A pixel of the day is 86,400,000 / 1920 = 45,000 ms; the upper bound still has the picture
    // redrawn each second.
    EXPECT_EQ(redraw_interval({0, kMillisPerDay}, 1920), milliseconds(1000));
    // A plot without width takes the longest interval rather than a division by zero.
    EXPECT_EQ(redraw_interval({0, kMinute}, 0), milliseconds(1000));
}

struct TickCase {
    std::string name;
    TimeSpan span;
    // What time_ticks() is asked to keep to, not a number the test compares with the count: the
    // whole day asked for 1 still expects 00:00 and 12:00.
    int most;
    // Labels carry seconds when the ticks stand less than a minute apart, and only hours and
    // minutes otherwise.
    std::vector<std::string> labels;
    // The labels leave out milliseconds, so this pins the first tick to its exact moment. It is
    // not read when no ticks are expected and none come.
    DayMillis first;
};

void PrintTo(const TickCase& c, std::ostream* out) {
    *out << c.name;
}

class TrendTimeTicks : public testing::TestWithParam<TickCase> {};

TEST_P(TrendTimeTicks, StandOnRoundMomentsWithinTheMost) {
    const TickCase& c = GetParam();
    const std::vector<TimeTick> ticks = time_ticks(c.span, c.most);
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks) {
        // The end is outside the span, so a whole day gets no tick at the following midnight.
        EXPECT_TRUE(c.span.holds(tick.at)) << tick.label;
        labels.push_back(tick.label);
    }
    // Comparing the whole list checks the number of ticks and their order along with the texts.
    EXPECT_EQ(labels, c.labels);
    // front() on an empty vector is undefined, and the EmptySpan case expects no ticks.
    if (!ticks.empty()) {
        EXPECT_EQ(ticks.front().at, c.first);
    }
}

// The step is the smallest round one that fits. Ten minutes at one-minute steps would need ten
// ticks, over the 6 allowed, so they stand two minutes apart; ten hours by the hour would need
// eleven, over 8, so they stand two hours apart.
INSTANTIATE_TEST_SUITE_P(
    Spans, TrendTimeTicks,
    testing::Values(TickCase{"MinuteEveryTenSeconds",
                             {kTen + 1 - kMinute, kTen + 1},
                             6,
                             {"09:59:10", "09:59:20", "09:59:30", "09:59:40", "09:59:50",
                              "10:00:00"},
                             at(9, 59, 10)},
                    TickCase{"TenMinutesEveryTwo",
                             {at(9, 50, 0, 1), kTen + 1},
                             6,
                             {"09:52", "09:54", "09:56", "09:58", "10:00"},
                             at(9, 52, 0)},
                    TickCase{"DayFromMidnightEveryTwoHours",
                             {0, kTen + 1},
                             8,
                             {"00:00", "02:00", "04:00", "06:00", "08:00", "10:00"},
                             0},
                    TickCase{"WholeDayOnANarrowPlot", {0, kMillisPerDay}, 1, {"00:00", "12:00"}, 0},
                    TickCase{"NarrowestSpan", {kTen, kTen + kSecond}, 4, {"10:00:00"}, kTen},
                    TickCase{"EmptySpan", {kTen, kTen}, 4, {}, 0}),
    test::case_name<TickCase>);

// Points one millisecond apart from midnight, in time order; the tests that use them look only at
// the values.
std::vector<TrendPoint> values(std::initializer_list<double> list) {
    std::vector<TrendPoint> points;
    DayMillis t = 0;
    for (const double v : list) {
        points.push_back({t++, v});
    }
    return points;
}

TEST(TrendValueAxis, AutomaticFitsTheValuesShownWithAMargin) {
    const ValueAxisState automatic;
    // The margin is a twentieth of the spread on each side: 10 to 20 spreads over 10, which gives
    // 0.5.
    EXPECT_EQ(value_range(automatic, values({12, 20, 10, 15})), (ValueRange{9.5, 20.5}));
    // Equal values have no spread, so the margin is a twentieth of their size: 0.25 round 5, and 2
    // round -40 below. Round zero that would be nothing, so there it is 1.
    EXPECT_EQ(value_range(automatic, values({5, 5})), (ValueRange{4.75, 5.25}));
    EXPECT_EQ(value_range(automatic, values({-40})), (ValueRange{-42, -38}));
    EXPECT_EQ(value_range(automatic, values({0, 0})), (ValueRange{-1, 1}));
    // With no points there is still a range of some height to draw.
    EXPECT_EQ(value_range(automatic, {}), (ValueRange{0, 1}));
    // No room for a margin at the ends of what a double holds: the values' own span.
    const ValueRange huge = value_range(automatic, values({-1.7e308, 1.7e308}));
    // The spread would be 3.4e308, more than a double holds, which is about 1.797e308.
    EXPECT_EQ(huge, (ValueRange{-1.7e308, 1.7e308}));
    // Only the order of the ends is asked for here: a single value this large must still give a
    // range with some height.
    const ValueRange flat_huge = value_range(automatic, values({1.7e308}));
    EXPECT_LT(flat_huge.low, flat_huge.high);
}

TEST(TrendValueAxis, FixedKeepsTheLimitsWhateverTheValues) {
    // Limits inside the state make it fixed; the default state above, without them, is automatic.
    const ValueAxisState fixed{ValueRange{0, 500}};
    EXPECT_EQ(value_range(fixed, values({-1000, 1000})), (ValueRange{0, 500}));
    EXPECT_EQ(value_range(fixed, {}), (ValueRange{0, 500}));
}

struct ScaleCase {
    std::string name;
    ValueRange fitted;
    ValueRange range;
    // Both ends count: 8 to 22 in steps of 2 makes 8 ticks.
    int ticks;
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class TrendValueScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(TrendValueScale, RoundsOutToWholeSteps) {
    const ScaleCase& c = GetParam();
    const ValueScale scale = round_scale(c.fitted);
    // Steps such as 0.1 have no exact binary form, so the ends are compared within a billionth of
    // their size, and within 1e-9 when they are smaller than 1.
    EXPECT_NEAR(scale.range.low, c.range.low, 1e-9 * std::max(1.0, std::fabs(c.range.low)));
    EXPECT_NEAR(scale.range.high, c.range.high, 1e-9 * std::max(1.0, std::fabs(c.range.high)));
    EXPECT_EQ(scale.ticks, c.ticks);
    EXPECT_LE(scale.ticks, kMostValueTicks);
}

// Rounding out can add a tick too many: 0.5 to 7.5 in steps of 1 becomes 0 to 8 with nine ticks,
// so the step goes up to 2 and leaves five. A flat range, or one too wide for a double's
// arithmetic, keeps its own ends as the only two ticks.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TrendValueScale,
    testing::Values(ScaleCase{"StepsOfTwo", {9.5, 20.5}, {8, 22}, 8},
                    ScaleCase{"StepsOfATenth", {4.75, 5.25}, {4.7, 5.3}, 7},
                    ScaleCase{"NextStepWhenRoundingOutMakesTooMany", {0.5, 7.5}, {0, 8}, 5},
                    ScaleCase{"StepsOfTwoTenths", {0, 1}, {0, 1}, 6},
                    ScaleCase{"Negative", {-42, -38}, {-42, -38}, 5},
                    ScaleCase{"ThousandsOfRecords", {0, 146080}, {0, 150000}, 4},
                    ScaleCase{"FlatKeepsItsEnds", {1, 1}, {1, 1}, 2},
                    ScaleCase{"NoRoomForSteps", {-1.7e308, 1.7e308}, {-1.7e308, 1.7e308}, 2}),
    test::case_name<ScaleCase>);

// Fixed limits keep their ends; the ticks fall on round values between them.
struct FixedTicksCase {
    std::string name;
    ValueRange limits;
    int ticks;
    // Zero when no step can be worked out; the two ticks are then the limits themselves.
    double step;
};

void PrintTo(const FixedTicksCase& c, std::ostream* out) {
    *out << c.name;
}

class TrendFixedTicks : public testing::TestWithParam<FixedTicksCase> {};

TEST_P(TrendFixedTicks, FallOnRoundValuesWithinTheLimits) {
    const FixedTicksCase& c = GetParam();
    const ValueScale scale = fixed_scale(c.limits);
    // Compared exactly, unlike the rounded scale above, because the limits have to come through
    // unchanged.
    EXPECT_EQ(scale.range, c.limits);
    EXPECT_EQ(scale.ticks, c.ticks);
    EXPECT_DOUBLE_EQ(scale.step, c.step);
    EXPECT_LE(scale.ticks, kMostValueTicks);
}

// Ticks may start and stop inside the limits: 0.5 to 7.3 in steps of 1 has them at 1 to 7, seven
// in all, and 12.1 to 12.9 in steps of 0.2 has them at 12.2, 12.4, 12.6 and 12.8.
INSTANTIATE_TEST_SUITE_P(Limits, TrendFixedTicks,
                         testing::Values(FixedTicksCase{"NoughtToAThousand", {0, 1000}, 6, 200},
                                         FixedTicksCase{"OddUpperLimit", {100, 200.5}, 6, 20},
                                         FixedTicksCase{"AcrossNought", {-10, 10}, 5, 5},
                                         FixedTicksCase{"NeitherEndRound", {0.5, 7.3}, 7, 1},
                                         FixedTicksCase{"Tenths", {12.1, 12.9}, 4, 0.2},
                                         FixedTicksCase{"Negative", {-42.5, -37}, 6, 1},
                                         FixedTicksCase{
                                             "NoRoomForSteps", {-1.7e308, 1.7e308}, 2, 0}),
                         test::case_name<FixedTicksCase>);

// The line breaks at a gap that is long beside the usual spacing, and never at a short one.
struct BreaksCase {
    std::string name;
    std::vector<DayMillis> times;
    // Each entry is the index of the first point after a gap: twenty points fill 0 to 19, so a
    // stop after them gives 20.
    std::vector<std::size_t> breaks;
};

void PrintTo(const BreaksCase& c, std::ostream* out) {
    *out << c.name;
}

class TrendLineBreaks : public testing::TestWithParam<BreaksCase> {};

TEST_P(TrendLineBreaks, AtLongGapsOnly) {
    std::vector<TrendPoint> points;
    for (const DayMillis t : GetParam().times) {
        // The value is the same throughout, as only the times decide where the line breaks.
        points.push_back({t, 1});
    }
    EXPECT_EQ(line_breaks(points), GetParam().breaks);
}

// `count` moments `every` milliseconds apart from `from`.
std::vector<DayMillis> evenly(DayMillis from, int count, DayMillis every) {
    std::vector<DayMillis> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(from + i * every);
    }
    return times;
}

// Joins the runs as they are, without sorting, so the second has to start after the first ends.
// evenly(0, 10, 1000) ends at 9,000, and a second run from 9,000 + 5,000 leaves a gap of 5,000.
// `first` is a copy, free to be extended.
std::vector<DayMillis> then(std::vector<DayMillis> first, const std::vector<DayMillis>& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

// A gap has to pass two tests. 5,000 ms at a spacing of 1,000 is five times as long and not yet
// enough; 1,900 ms at a spacing of 100 is nineteen times as long but under two seconds. The
// spacing comes from the points before the gap, so a long wait after the very first point breaks
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Gaps, TrendLineBreaks,
    testing::Values(BreaksCase{"EvenlySpacedStaysWhole", evenly(0, 50, 200), {}},
                    BreaksCase{"AStopOfThreeMinutes",
                               then(evenly(0, 20, 1000), evenly(19'000 + 180'000, 10, 1000)),
                               {20}},
                    BreaksCase{"ASlowInstrumentStaysWhole", evenly(0, 20, 60'000), {}},
                    BreaksCase{"FiveTimesTheSpacingIsNoGapYet",
                               then(evenly(0, 10, 1000), evenly(9'000 + 5'000, 5, 1000)),
                               {}},
                    BreaksCase{"UnderTwoSecondsIsNeverAGap",
                               then(evenly(0, 30, 100), evenly(2'900 + 1'900, 5, 100)),
                               {}},
                    BreaksCase{"EachGapOnItsOwn",
                               then(then(evenly(0, 5, 1000), evenly(60'000, 5, 1000)),
                                    evenly(120'000, 5, 1000)),
                               {5, 10}},
                    BreaksCase{"NothingBeforeTheFirstGapToMeasureBy", {0, 600'000, 601'000}, {}}),
    test::case_name<BreaksCase>);

TEST(TrendTitle, TheDateTheSpanAndTheUnit) {
    // The end is one millisecond past 10:47:00 and outside the span; the title names the last
    // moment inside. In the same way the whole day below ends at 23:59:59, not at 24:00:00.
    const TimeSpan span{((10 * 60) + 37) * 60'000, ((10 * 60) + 47) * 60'000 + 1};
    EXPECT_EQ(trend_picture_title({2005, 5, 25}, span, "g"),
              "Trend 2005-05-25, 10:37:00 to 10:47:00, g");
    EXPECT_EQ(trend_picture_title({2005, 5, 25}, {0, kMillisPerDay}, ""),
              "Trend 2005-05-25, 00:00:00 to 23:59:59");
}

struct LimitsCase {
    std::string name;
    std::string low;
    std::string high;
    // Empty when the pair is refused; one bad text is enough to refuse both.
    std::optional<ValueRange> limits;
};

void PrintTo(const LimitsCase& c, std::ostream* out) {
    *out << c.name;
}

class TrendTypedLimits : public testing::TestWithParam<LimitsCase> {};

TEST_P(TrendTypedLimits, AreTwoNumbersTheLowerFirst) {
    const LimitsCase& c = GetParam();
    EXPECT_EQ(parse_limits(c.low, c.high), c.limits);
}

// Point and comma both work as the decimal sign, and spaces round a number are ignored, but other
// text after it is not. Equal limits are refused like reversed ones, since they leave the axis no
// height, and so are infinity and NaN, which can't be drawn to.
INSTANTIATE_TEST_SUITE_P(Texts, TrendTypedLimits,
                         testing::Values(LimitsCase{"Point", "1.5", "2", ValueRange{1.5, 2}},
                                         LimitsCase{"Comma", "1,5", "2,25", ValueRange{1.5, 2.25}},
                                         LimitsCase{"SignsAndSpaces", " -3 ", "+4",
                                                    ValueRange{-3, 4}},
                                         LimitsCase{"Exponent", "0", "1e3", ValueRange{0, 1000}},
                                         LimitsCase{"HigherFirst", "2", "1", std::nullopt},
                                         LimitsCase{"Equal", "1", "1", std::nullopt},
                                         LimitsCase{"Word", "low", "1", std::nullopt},
                                         LimitsCase{"TrailingWord", "1", "2 g", std::nullopt},
                                         LimitsCase{"Empty", "", "1", std::nullopt},
                                         LimitsCase{"Infinity", "0", "inf", std::nullopt},
                                         LimitsCase{"NotANumber", "nan", "1", std::nullopt}),
                         test::case_name<LimitsCase>);

TEST(TrendTexts, ValuesInTheInstrumentsSeparatorAndExportNames) {
    EXPECT_EQ(value_text(12.345, DecimalSeparator::kPoint), "12.345");
    EXPECT_EQ(value_text(12.345, DecimalSeparator::kComma), "12,345");
    // In doubles the sum is 0.30000000000000004; six significant digits bring it back to 0.3.
    EXPECT_EQ(value_text(0.1 + 0.2, DecimalSeparator::kPoint), "0.3");
    // Seven digits before the point are more than the six kept, so the text goes over to an
    // exponent, and the comma replaces the point there too.
    EXPECT_EQ(value_text(-1234567, DecimalSeparator::kComma), "-1,23457e+06");
    // The half second is cut off, not rounded up: 10:47:00.500 gives 104700.
    EXPECT_EQ(trend_file_name(LocalTime{2005, 5, 25, 10, 47, 0, 500}, "png"),
              "trend_20050525_104700.png");
}

}  // namespace
}  // namespace sorvanta
