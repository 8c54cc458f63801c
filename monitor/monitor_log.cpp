// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/monitor_log.h"

#include <algorithm>

namespace sorvanta {

namespace {
// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// What the heap adds to a block besides what is asked for.
constexpr std::size_t kBlockOverhead = 16;
}  // namespace

std::int64_t monitor_millis(const LocalTime& at) {
    const std::int64_t days = days_from_civil(at.year, at.month, at.day);
    return ((days * 24 + at.hour) * 60 + at.minute) * 60'000 + std::int64_t{at.second} * 1000 +
           at.millisecond;
}

// A limit of 0 lines is raised to 1, as trim() keeps the last line whatever the limits.
MonitorLog::MonitorLog(std::size_t most_lines, std::size_t most_memory)
    : most_lines_(std::max<std::size_t>(most_lines, 1)), most_memory_(most_memory) {}

std::size_t MonitorLog::memory_of(const MonitorLine& line) {
    // An empty string's capacity is what fits inside the string object itself; only a larger
    // capacity means a heap block to count.
    static const std::size_t kInPlace = std::string().capacity();
    const std::size_t heap =
        line.bytes.capacity() > kInPlace ? line.bytes.capacity() + 1 + kBlockOverhead : 0;
    return sizeof(MonitorLine) + heap;
}

void MonitorLog::received(std::string_view bytes, const LocalTime& arrived) {
    append(MonitorDirection::kReceived, bytes, arrived);
}

void MonitorLog::sent(std::string_view bytes, const LocalTime& at) {
    append(MonitorDirection::kSent, bytes, at);
}

void MonitorLog::event(std::string_view text, const LocalTime& at) {
    end_line();
    begin_line(MonitorDirection::kEvent, at).bytes.assign(text);
    end_line();
    trim();
    ++version_;
}

void MonitorLog::clear() {
    end_line();
    // This must come before the lines are dropped, as both calls read them. With 12 rows held from
    // row 40 on, the next line starts at row 52.
    next_hex_row_ = first_hex_row() + hex_rows();
    first_ += lines_.size();
    lines_.clear();
    memory_ = 0;
    ++version_;
}

MonitorLine& MonitorLog::begin_line(MonitorDirection direction, const LocalTime& at) {
    // The line before must have ended already: its row count is fixed into this line's number and
    // must not grow afterwards.
    const std::uint64_t row =
        lines_.empty() ? next_hex_row_ : lines_.back().hex_row + hex_rows_of(lines_.back());
    lines_.push_back(MonitorLine{.at = at, .direction = direction, .bytes = {}, .hex_row = row});
    open_ = true;
    after_cr_ = false;
    last_at_ = monitor_millis(at);
    return lines_.back();
}

void MonitorLog::end_line() {
    if (!open_) {
        return;
    }
    open_ = false;
    after_cr_ = false;
    // The room a line grew into goes back: the scrollback holds many lines for long.
    MonitorLine& line = lines_.back();
    line.bytes.shrink_to_fit();
    // Counted only after shrinking, so that trim() later subtracts the same amount for this line.
    memory_ += memory_of(line);
}

void MonitorLog::append(MonitorDirection direction, std::string_view bytes, const LocalTime& at) {
    if (bytes.empty()) {
        return;
    }
    const std::int64_t millis = monitor_millis(at);
    // The gap is measured from the last bytes, not from the line's start. If the clock steps back
    // the gap is negative and the line stays open.
    if (open_ && (lines_.back().direction != direction || millis - last_at_ > kPause.count())) {
        end_line();
    }
    for (const char byte : bytes) {
        // Checked before the byte is added, so a CR waits for its successor, even one in a later
        // call: "A\rB\r\n" becomes "A\r" and "B\r\n". A line already full at its CR ends there,
        // and the LF then makes a line of its own.
        if (open_ && (lines_.back().bytes.size() >= kLineBytes || (after_cr_ && byte != '\n'))) {
            end_line();
        }
        MonitorLine& line = open_ ? lines_.back() : begin_line(direction, at);
        line.bytes += byte;
        after_cr_ = byte == '\r';
        if (byte == '\n') {
            end_line();
        }
    }
    if (open_) {
        last_at_ = millis;
    }
    trim();
    ++version_;
}

void MonitorLog::trim() {
    // The open line is counted once it ends; it is never the one dropped while others are held.
    while (lines_.size() > 1 && (lines_.size() > most_lines_ || memory_ > most_memory_)) {
        // Lines dropped here have all ended, so their size is part of memory_; the minimum keeps
        // the unsigned total from wrapping.
        memory_ -= std::min(memory_, memory_of(lines_.front()));
        lines_.pop_front();
        ++first_;
    }
}

std::uint64_t MonitorLog::first_hex_row() const {
    return lines_.empty() ? next_hex_row_ : lines_.front().hex_row;
}

std::uint64_t MonitorLog::hex_rows() const {
    if (lines_.empty()) {
        return 0;
    }
    return lines_.back().hex_row + hex_rows_of(lines_.back()) - first_hex_row();
}

std::size_t MonitorLog::line_of_hex_row(std::uint64_t row) const {
    const auto after =
        std::upper_bound(lines_.begin(), lines_.end(), row,
                         [](std::uint64_t r, const MonitorLine& line) { return r < line.hex_row; });
    // The line before the first one that starts after the row holds it. With lines starting at
    // rows 0, 3 and 4, row 2 gives index 0 and row 3 gives index 1. A row before the first, or an
    // empty log, gives 0.
    return after == lines_.begin() ? 0 : static_cast<std::size_t>(after - lines_.begin()) - 1;
}

std::uint64_t MonitorLog::hex_rows_of(const MonitorLine& line) {
    const std::size_t bytes = line.bytes.size();
    // Rounded up: 16 bytes take one row, 17 take two.
    return line.direction == MonitorDirection::kEvent || bytes == 0
               ? 1
               : (bytes + kHexBytes - 1) / kHexBytes;
}

}  // namespace sorvanta
