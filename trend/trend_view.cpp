// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_view.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace sorvanta {

namespace {

// Takes 64 bits so that a rounded zoom length is brought into range before it is narrowed.
[[nodiscard]] DayMillis clamp_length(std::int64_t length) {
    return static_cast<DayMillis>(std::clamp<std::int64_t>(length, kNarrowestShown, kMillisPerDay));
}

// The right edge of a span of `length` put at `end`: never before midnight plus the length,
// never past the newest moment (or the span's own length, early in the day).
[[nodiscard]] DayMillis placed_end(DayMillis length, std::int64_t end, DayMillis now) {
    // The 1 added makes the exclusive end take in the current millisecond; a negative `now` counts
    // as midnight.
    const DayMillis newest_end = std::min(std::max(now, 0) + 1, kMillisPerDay);
    const DayMillis latest = std::max(length, newest_end);
    return static_cast<DayMillis>(std::clamp<std::int64_t>(end, length, latest));
}

// A length set by zooming or panning goes before the chosen span; 0 means none is set.
[[nodiscard]] DayMillis length_of(const TimeAxisState& axis, DayMillis now) {
    return clamp_length(axis.length > 0 ? axis.length : span_length(axis.span, now));
}

[[nodiscard]] std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Reads a whole field as one finite number, with a comma or a point before the decimals: "2,5"
// gives 2.5.
[[nodiscard]] std::optional<double> typed_number(std::string_view typed) {
    std::string text(trimmed(typed));
    std::replace(text.begin(), text.end(), ',', '.');
    // from_chars takes no leading "+", which people type.
    std::string_view digits = text;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must reach to the end of the text, so "12 V" is refused and not read as 12.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

DayMillis span_length(TrendSpan span, DayMillis now) {
    switch (span) {
        case TrendSpan::kMinute:
            return kMillisPerMinute;
        case TrendSpan::kTenMinutes:
            return 10 * kMillisPerMinute;
        case TrendSpan::kHour:
            return kMillisPerHour;
        case TrendSpan::kDay:
            break;
    }
    // The day span grows with the clock from midnight, but is never shorter than kNarrowestDay nor
    // longer than the day.
    return std::clamp(std::max(now, 0) + 1, kNarrowestDay, kMillisPerDay);
}

// The other fields keep their defaults, so a length or an end from earlier zooming is dropped.
TimeAxisState chosen_span(TrendSpan span) {
    return TimeAxisState{.span = span};
}

// The end is placed first and the length taken off it. As placed_end() returns at least the
// length, the span never begins before midnight.
TimeSpan shown_span(const TimeAxisState& axis, DayMillis now) {
    const DayMillis length = length_of(axis, now);
    const DayMillis wanted = axis.following ? std::max(now, 0) + 1 : axis.end;
    const DayMillis end = placed_end(length, wanted, now);
    return TimeSpan{end - length, end};
}

// Changes the length by `factor` while the moment under `anchor` keeps its place on the screen. A
// factor that is zero, negative or not finite leaves the axis as it is.
TimeAxisState zoomed(const TimeAxisState& axis, DayMillis now, DayMillis anchor, double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) {
        return axis;
    }
    const TimeSpan shown = shown_span(axis, now);
    const double length = shown.to - shown.from;
    TimeAxisState result = axis;
    result.length = clamp_length(std::llround(length * factor));
    // While following, the right edge stays with the clock, so the anchor plays no part and only
    // the length changes.
    if (axis.following) {
        return result;
    }
    // For 600000 to 660000 with the anchor at 615000 the share is 0.25. With a factor of 2 the
    // length becomes 120000, so the span begins at 615000 - 30000 = 585000. placed_end() may still
    // shift it at the edges.
    const double share = std::clamp((static_cast<double>(anchor) - shown.from) / length, 0.0, 1.0);
    const double from = anchor - share * result.length;
    result.end = placed_end(result.length, std::llround(from) + result.length, now);
    return result;
}

// Moves the span by `by` milliseconds, later when positive, and stops following the clock.
TimeAxisState panned(const TimeAxisState& axis, DayMillis now, DayMillis by) {
    const TimeSpan shown = shown_span(axis, now);
    TimeAxisState result = axis;
    result.following = false;
    // The length shown is written down, since the day span would otherwise go on growing with the
    // clock.
    result.length = shown.to - shown.from;
    // The sum is made in 64 bits, so a large `by` is clamped and does not overflow.
    result.end = placed_end(result.length, std::int64_t{shown.to} + by, now);
    return result;
}

TimeAxisState followed(const TimeAxisState& axis) {
    return chosen_span(axis.span);
}

// A delta of 120 gives 0.8 and -120 gives 1.25, so a turn back undoes a turn forward. Smaller
// deltas multiply up to the same factor as one large one.
double wheel_zoom_factor(int angle_delta) {
    constexpr double kPerNotch = 0.8;
    return std::pow(kPerNotch, angle_delta / 120.0);
}

// Positions outside the width are held to its edges. The right edge gives shown.to, which is
// itself just past the span.
DayMillis time_at(TimeSpan shown, double x, double width) {
    if (!(width > 0)) {
        return shown.to;
    }
    const double share = std::clamp(x / width, 0.0, 1.0);
    return static_cast<DayMillis>(std::llround(shown.from + share * (shown.to - shown.from)));
}

DayMillis drag_millis(TimeSpan shown, double dx, double width) {
    if (!(width > 0)) {
        return 0;
    }
    // Dragging to the right brings earlier times into view, hence the minus: 200 of 800 pixels
    // over 60000 ms gives -15000.
    return static_cast<DayMillis>(std::llround(-dx / width * (shown.to - shown.from)));
}

// The picture moves by one column in the time a column covers, so redrawing more often would show
// little new. Ten minutes on 600 columns give 1000 ms before the limits are applied; the column
// count is at least 1 to avoid dividing by zero.
std::chrono::milliseconds redraw_interval(TimeSpan shown, int columns) {
    const std::int64_t column = (std::int64_t{shown.to} - shown.from) / std::max(columns, 1);
    return std::chrono::milliseconds(
        std::clamp<std::int64_t>(column, kFastestRedraw.count(), kSlowestRedraw.count()));
}

std::vector<TimeTick> time_ticks(TimeSpan span, int most) {
    constexpr DayMillis kS = kMillisPerSecond;
    constexpr DayMillis kM = kMillisPerMinute;
    constexpr DayMillis kH = kMillisPerHour;
    constexpr std::array<DayMillis, 17> kSteps{kS, 2 * kS, 5 * kS, 10 * kS, 15 * kS, 30 * kS,
                                               kM, 2 * kM, 5 * kM, 10 * kM, 15 * kM, 30 * kM,
                                               kH, 2 * kH, 3 * kH, 6 * kH,  12 * kH};
    std::vector<TimeTick> ticks;
    if (span.empty()) {
        return ticks;
    }
    most = std::max(most, 1);
    // Rounds up to a multiple of the step counted from midnight, so ticks stand on round clock
    // times: from 1500 with a step of 1000 the first is 2000.
    const auto first_at = [&](DayMillis step) { return (span.from + step - 1) / step * step; };
    const auto count = [&](DayMillis step) {
        const DayMillis first = first_at(step);
        // The last moment that can have a tick is span.to - 1. With the first tick at 2000, a step
        // of 1000 and an end of 5000 this gives 3 ticks: 2000, 3000 and 4000.
        return first < span.to ? (span.to - 1 - first) / step + 1 : 0;
    };
    // The coarsest step stands when no candidate gives few enough ticks.
    DayMillis step = kSteps.back();
    for (const DayMillis candidate : kSteps) {
        if (count(candidate) <= most) {
            step = candidate;
            break;
        }
    }
    for (DayMillis at = first_at(step); at < span.to; at += step) {
        const int hour = at / kH;
        const int minute = at / kM % 60;
        const int second = at / kS % 60;
        char label[16];
        // Seconds are written only when the step is finer than a minute; otherwise they would be
        // 00 on each tick.
        if (step < kM) {
            std::snprintf(label, sizeof label, "%02d:%02d:%02d", hour, minute, second);
        } else {
            std::snprintf(label, sizeof label, "%02d:%02d", hour, minute);
        }
        ticks.push_back(TimeTick{at, label});
    }
    return ticks;
}

// Fixed limits are returned untouched. Otherwise a twentieth of the spread is added at both ends:
// 10 to 30 becomes 9 to 31. A flat line at 40 gets 38 to 42 and one at 0 gets -1 to 1, so the
// range has a height.
ValueRange value_range(const ValueAxisState& axis, std::span<const TrendPoint> points) {
    if (axis.fixed) {
        return *axis.fixed;
    }
    if (points.empty()) {
        return ValueRange{};
    }
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(),
        [](const TrendPoint& a, const TrendPoint& b) { return a.value < b.value; });
    const double low = lowest->value;
    const double high = highest->value;
    const double margin = high > low ? (high - low) / 20 : (low == 0 ? 1.0 : std::fabs(low) / 20);
    const ValueRange wide{low - margin, high + margin};
    // Values near the ends of what a double holds have no room for a margin.
    if (!std::isfinite(wide.low) || !std::isfinite(wide.high) || !(wide.low < wide.high)) {
        // A flat line is widened to the neighbouring doubles, so that low and high still differ.
        return high > low
                   ? ValueRange{low, high}
                   : ValueRange{std::nextafter(low, -HUGE_VAL), std::nextafter(low, HUGE_VAL)};
    }
    return wide;
}

namespace {
// Steps of 1, 2 and 5 times a power of ten, coarser and coarser, from the first that is no
// finer than `rough`.
class NiceSteps {
  public:
    // `rough` must be above zero for the logarithm; both callers check that. For 0.03 the power is
    // 0.01, and 0.01 and 0.02 are passed over, so the steps are 0.05, 0.1, 0.2 and on.
    explicit NiceSteps(double rough) : power_(std::pow(10.0, std::floor(std::log10(rough)))) {
        while (nice_ < kNice.size() && kNice[nice_] * power_ < rough) {
            ++nice_;
        }
    }
    [[nodiscard]] double next() {
        // Also reached on the first call when the constructor passed over all three: a rough step
        // of 7 begins with 10.
        if (nice_ == kNice.size()) {
            nice_ = 0;
            power_ *= 10;
        }
        return kNice[nice_++] * power_;
    }

  private:
    static constexpr std::array<double, 3> kNice{1, 2, 5};
    double power_;
    std::size_t nice_ = 0;
};
// Steps a scale tries before it keeps the plain ends.
constexpr int kNiceTries = 8;
}  // namespace

// Widens the range to whole steps so that both ends are ticks. For 0.3 to 9.7 with at most 6 ticks
// the rough step is 1.88 and the nice one 2, which gives 0 to 10 with 6 ticks. The plain range
// with 2 ticks is returned when no step fits.
ValueScale round_scale(ValueRange range, int most) {
    const ValueScale kept{range, 2};
    const double spread = range.high - range.low;
    if (!(spread > 0) || !std::isfinite(spread) || most < 2) {
        return kept;
    }
    // The first nice step no finer than the rough one, and the next when rounding the ends out
    // makes more ticks than `most`.
    NiceSteps steps(spread / (most - 1));
    for (int tries = 0; tries < kNiceTries; ++tries) {
        const double step = steps.next();
        const double low = std::floor(range.low / step) * step;
        const double high = std::ceil(range.high / step) * step;
        if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) {
            return kept;
        }
        // The quotient can be a hair off a whole number, so it is rounded and not cut. The 1
        // counts the tick at the lower end.
        const int ticks = static_cast<int>(std::llround((high - low) / step)) + 1;
        if (ticks <= most) {
            return ValueScale{ValueRange{low, high}, ticks};
        }
    }
    return kept;
}

// Keeps the limits as they are and looks for a step whose multiples inside them make 2 to `most`
// ticks. For 0 to 10 with at most 5, step 2 makes 6 ticks, so step 5 is taken with 3.
ValueScale fixed_scale(ValueRange range, int most) {
    const ValueScale ends{range, 2};
    const double spread = range.high - range.low;
    if (!(spread > 0) || !std::isfinite(spread) || most < 2) {
        return ends;
    }
    NiceSteps steps(spread / most);
    for (int tries = 0; tries < kNiceTries; ++tries) {
        const double step = steps.next();
        // A tick a hair outside the limits from rounding still counts as inside them.
        const double slack = step * 1e-9;
        // first and last are numbers of steps from zero, not values.
        const double first = std::ceil((range.low - slack) / step);
        const double last = std::floor((range.high + slack) / step);
        if (!std::isfinite(first) || !std::isfinite(last)) {
            return ends;
        }
        const double ticks = last - first + 1;
        if (ticks >= 2 && ticks <= most) {
            return ValueScale{range, static_cast<int>(ticks), step};
        }
        // Coarser steps would not bring more ticks, so the search ends here.
        if (ticks < 2) {
            return ends;
        }
    }
    return ends;
}

// Returns the indexes of points that begin a new piece of the line. An interval counts as a gap
// when it is at least kShortestGap and more than kGapFactor times the median of the intervals
// before it; the median keeps a single odd interval from shifting the measure.
std::vector<std::size_t> line_breaks(std::span<const TrendPoint> points) {
    std::vector<std::size_t> breaks;
    std::array<DayMillis, kGapWindow> recent{};  // the intervals before, a ring
    std::array<DayMillis, kGapWindow> sorted{};
    std::size_t held = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const DayMillis interval = points[i].time - points[i - 1].time;
        if (held > 0 && interval >= kShortestGap) {
            const std::size_t count = std::min(held, kGapWindow);
            // The copy is what gets reordered, as the ring must keep its own order to overwrite
            // the oldest interval next.
            std::copy_n(recent.begin(), count, sorted.begin());
            // With an even count this is the upper of the two middle ones: of 10, 20, 30 and 40 it
            // is 30.
            const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(count / 2);
            std::nth_element(sorted.begin(), middle,
                             sorted.begin() + static_cast<std::ptrdiff_t>(count));
            if (static_cast<double>(interval) > kGapFactor * static_cast<double>(*middle)) {
                breaks.push_back(i);
                // What came before the gap says nothing of what comes after it.
                held = 0;
                continue;
            }
        }
        recent[held % kGapWindow] = interval;
        ++held;
    }
    return breaks;
}

std::optional<ValueRange> parse_limits(std::string_view low, std::string_view high) {
    const std::optional<double> lower = typed_number(low);
    const std::optional<double> higher = typed_number(high);
    // Equal limits are refused as well, since they leave the axis no height.
    if (!lower || !higher || !(*lower < *higher)) {
        return std::nullopt;
    }
    return ValueRange{*lower, *higher};
}

std::string day_time_text(DayMillis at) {
    char text[16];
    // Milliseconds are cut off and not rounded, so the text never runs ahead of the moment.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", at / kMillisPerHour,
                  at / kMillisPerMinute % 60, at / kMillisPerSecond % 60);
    return text;
}

std::string trend_picture_title(const CalendarDay& day, TimeSpan span, std::string_view unit) {
    char date[16];
    // The remainders bound the digits of each field, so the date fits its buffer whatever the
    // fields hold.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", day.year % 10000, day.month % 100,
                  day.day % 100);
    std::string title = "Trend " + std::string(date) + ", " + day_time_text(span.from) + " to " +
                        day_time_text(std::min(span.to, kMillisPerDay - 1));
    if (!unit.empty()) {
        title += ", " + std::string(unit);
    }
    return title;
}

std::string trend_file_name(const LocalTime& at, std::string_view extension) {
    char name[32];
    // The point is part of the name, so `extension` is given without one.
    std::snprintf(name, sizeof name, "trend_%04d%02d%02d_%02d%02d%02d.", at.year % 10000,
                  at.month % 100, at.day % 100, at.hour % 100, at.minute % 100, at.second % 100);
    return name + std::string(extension);
}

std::string value_text(double value, DecimalSeparator separator) {
    char digits[32];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    std::string text(digits, written.ptr);
    if (separator == DecimalSeparator::kComma) {
        std::replace(text.begin(), text.end(), '.', ',');
    }
    return text;
}

}  // namespace sorvanta
