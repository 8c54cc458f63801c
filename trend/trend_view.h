// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_time.h"
#include "trend/record_value.h"
#include "trend/trend_history.h"
#include "trend/trend_time.h"

namespace sorvanta {

// The spans the trend offers; the day's runs from local midnight to the newest moment.
enum class TrendSpan { kMinute, kTenMinutes, kHour, kDay };

inline constexpr DayMillis kMillisPerMinute = 60 * kMillisPerSecond;
inline constexpr DayMillis kMillisPerHour = 60 * kMillisPerMinute;
// Zooming in stops at a second across the axis, zooming out at the whole day.
inline constexpr DayMillis kNarrowestShown = kMillisPerSecond;
// The day's span is never narrower than a minute, so just after midnight it still has an axis.
inline constexpr DayMillis kNarrowestDay = kMillisPerMinute;

// How much of the day the span shows when `now` is the newest moment.
[[nodiscard]] DayMillis span_length(TrendSpan span, DayMillis now);

// Which part of the day the time axis shows: the chosen span, following the newest moment, or,
// once a drag has moved it, a span of its own that stays where it was put.
struct TimeAxisState {
    TrendSpan span = TrendSpan::kTenMinutes;
    bool following = true;
    DayMillis length = 0;  // 0: the chosen span's own length; otherwise what the wheel made it
    DayMillis end = 0;     // the right edge while not following

    friend bool operator==(const TimeAxisState&, const TimeAxisState&) = default;
};

// A span chosen afresh: its own length, following.
[[nodiscard]] TimeAxisState chosen_span(TrendSpan span);
// The span shown at `now`. Its right edge is just after `now` while following; it never
// reaches before midnight or past the day's end, nor, after a drag, past `now`. Early in the
// day a span longer than the time since midnight starts at midnight and shows the newest
// moment inside it.
[[nodiscard]] TimeSpan shown_span(const TimeAxisState& axis, DayMillis now);
// The wheel: `factor` below 1 narrows the span, above 1 widens it. While following, the newest
// moment stays at the right edge; otherwise the moment `anchor` (under the pointer) stays where
// it is on the axis.
[[nodiscard]] TimeAxisState zoomed(const TimeAxisState& axis, DayMillis now, DayMillis anchor,
                                   double factor);
// A drag: the span moves `by` milliseconds (negative: earlier) and stops following.
[[nodiscard]] TimeAxisState panned(const TimeAxisState& axis, DayMillis now, DayMillis by);
// A double-click: back to the chosen span, following the newest moment.
[[nodiscard]] TimeAxisState followed(const TimeAxisState& axis);

// The wheel's angle in eighths of a degree (120 a notch) as a zoom factor: each notch away
// from the user narrows the span by a fifth, each towards the user widens it again.
[[nodiscard]] double wheel_zoom_factor(int angle_delta);
// The moment at `x` of `width` pixels across the shown span.
[[nodiscard]] DayMillis time_at(TimeSpan shown, double x, double width);
// The milliseconds a drag of `dx` pixels moves the span by: dragging to the right shows
// earlier moments.
[[nodiscard]] DayMillis drag_millis(TimeSpan shown, double dx, double width);

// How often a following trend is drawn: never more than ten times a second, and no more often
// than the span moves by one of the `columns` its points are reduced to, as the points change
// no sooner.
inline constexpr std::chrono::milliseconds kFastestRedraw{100};
inline constexpr std::chrono::milliseconds kSlowestRedraw{1000};
[[nodiscard]] std::chrono::milliseconds redraw_interval(TimeSpan shown, int columns);

// A tick of the time axis and its label: "hh:mm:ss", or "hh:mm" when the ticks are a minute
// apart or more.
struct TimeTick {
    DayMillis at = 0;
    std::string label;

    friend bool operator==(const TimeTick&, const TimeTick&) = default;
};
// Ticks on round moments of the span, every 1, 2, 5, 10, 15 or 30 seconds or minutes, or 1, 2,
// 3, 6 or 12 hours: the closest of those steps that gives no more than `most` ticks (12 hours
// when none does).
[[nodiscard]] std::vector<TimeTick> time_ticks(TimeSpan span, int most);

// The value axis: automatic, or fixed to limits the user typed.
struct ValueRange {
    double low = 0;
    double high = 1;

    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};
struct ValueAxisState {
    std::optional<ValueRange> fixed;  // empty: automatic
};
// The range the value axis shows: the fixed limits, or the points' lowest to highest value with
// a twentieth of their spread added on either side (a flat line gets a span of its own around
// it); 0 to 1 when there are none.
[[nodiscard]] ValueRange value_range(const ValueAxisState& axis,
                                     std::span<const TrendPoint> points);
// The value axis's scale: its range and ticks, spread evenly from end to end, or, when `step`
// is not 0, one at each multiple of `step` within the range.
struct ValueScale {
    ValueRange range;
    int ticks = 2;
    double step = 0;

    friend bool operator==(const ValueScale&, const ValueScale&) = default;
};
inline constexpr int kMostValueTicks = 8;
// An automatic range widened to whole steps of 1, 2 or 5 times a power of ten, at most `most`
// ticks, so its labels are round numbers and the axis stays put while the values move within
// it. A range with no room for steps keeps its ends and two ticks.
[[nodiscard]] ValueScale round_scale(ValueRange range, int most = kMostValueTicks);

// Fixed limits as they stand, with ticks at round values inside them: each multiple of the
// first step of 1, 2 or 5 times a power of ten that gives at most `most` of them; the ends alone
// when no step does.
[[nodiscard]] ValueScale fixed_scale(ValueRange range, int most = kMostValueTicks);

// Where the line breaks: the indices of the points (from 1) that follow a gap longer than
// kGapFactor times the median interval of the kGapWindow points before it, and kShortestGap at
// least, so a STOP of minutes is no slope across the plot while a slow instrument's line stays
// whole.
inline constexpr double kGapFactor = 5;
inline constexpr DayMillis kShortestGap = 2 * kMillisPerSecond;
inline constexpr std::size_t kGapWindow = 32;
[[nodiscard]] std::vector<std::size_t> line_breaks(std::span<const TrendPoint> points);

// Limits as typed: two numbers, a point or a comma before the fraction, the lower first.
// Empty when either is no number or the lower is not below the higher.
[[nodiscard]] std::optional<ValueRange> parse_limits(std::string_view low, std::string_view high);

// A moment of the day as "hh:mm:ss".
[[nodiscard]] std::string day_time_text(DayMillis at);

// The title an exported picture carries: "Trend 2005-05-25, 10:37:00 to 10:47:00, g" (the
// unit left out when there is none).
[[nodiscard]] std::string trend_picture_title(const CalendarDay& day, TimeSpan span,
                                              std::string_view unit);

// The name an export of the trend is offered under: "trend_20050525_104700.png" for one at
// 10:47:00 on 25 May 2005.
[[nodiscard]] std::string trend_file_name(const LocalTime& at, std::string_view extension);

// A value as the trend shows it: six significant digits at most, with the instrument's own
// decimal separator.
[[nodiscard]] std::string value_text(double value, DecimalSeparator separator);

}  // namespace sorvanta
