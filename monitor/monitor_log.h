// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "core/local_time.h"

namespace sorvanta {

// Who a monitor line is of: the instrument, the program, or the line itself (an event).
enum class MonitorDirection : std::uint8_t { kReceived, kSent, kEvent };

// A line of the monitor: bytes of one direction up to a line end (LF, or a CR that no LF
// follows), at most kLineBytes of them, with the moment its first byte arrived; or the text of
// an event on the line.
struct MonitorLine {
    LocalTime at;
    MonitorDirection direction = MonitorDirection::kReceived;
    std::string bytes;
    std::uint64_t hex_row = 0;  // the number of its first row in the hex view, from the first line
};

// The monitor's scrollback: every byte both ways and the line's events, as lines, the newest
// last. It holds at most `most_lines` lines and about `most_memory` bytes of them (text and
// bookkeeping), dropping the oldest to stay within both: 100,000 lines of up to about 300 bytes
// fit in the default 24 MiB, and a flood of 4 KiB lines keeps the newest 6,000 or so.
// A line also ends when its next bytes come more than kPause after its last, so each line's
// time is that of bytes that came together.
class MonitorLog {
  public:
    static constexpr std::size_t kLineBytes = 4096;
    static constexpr std::size_t kMostLines = 100'000;
    static constexpr std::size_t kMostMemory = std::size_t{24} << 20;
    static constexpr std::chrono::milliseconds kPause{500};
    static constexpr std::size_t kHexBytes = 16;  // bytes a hex row shows

    explicit MonitorLog(std::size_t most_lines = kMostLines, std::size_t most_memory = kMostMemory);

    void received(std::string_view bytes, const LocalTime& arrived);
    void sent(std::string_view bytes, const LocalTime& at);
    // An event on the line, a line of its own.
    void event(std::string_view text, const LocalTime& at);
    // Empties the scrollback; the numbering of lines and rows goes on.
    void clear();

    [[nodiscard]] std::size_t size() const { return lines_.size(); }
    [[nodiscard]] bool empty() const { return lines_.empty(); }
    [[nodiscard]] const MonitorLine& operator[](std::size_t i) const { return lines_[i]; }
    // The number of the line held first, counting every line since the log was made: the lines
    // held are first() to first() + size() - 1.
    [[nodiscard]] std::uint64_t first() const { return first_; }
    // The hex view's rows: the number of the first held, and how many are held.
    [[nodiscard]] std::uint64_t first_hex_row() const;
    [[nodiscard]] std::uint64_t hex_rows() const;
    // The line holding a hex row (a row number from first_hex_row() on), as an index.
    [[nodiscard]] std::size_t line_of_hex_row(std::uint64_t row) const;
    // Rows a line takes in the hex view: one for an event, or for each kHexBytes of its bytes.
    [[nodiscard]] static std::uint64_t hex_rows_of(const MonitorLine& line);
    // What the lines held take, as counted against most_memory.
    [[nodiscard]] std::size_t memory() const { return memory_; }
    // Bumped by every change: a view that saw this value has nothing new to show.
    [[nodiscard]] std::uint64_t version() const { return version_; }

  private:
    void append(MonitorDirection direction, std::string_view bytes, const LocalTime& at);
    MonitorLine& begin_line(MonitorDirection direction, const LocalTime& at);
    void end_line();
    void trim();
    [[nodiscard]] static std::size_t memory_of(const MonitorLine& line);

    std::size_t most_lines_;
    std::size_t most_memory_;
    std::deque<MonitorLine> lines_;
    std::uint64_t first_ = 0;
    std::uint64_t next_hex_row_ = 0;  // the first row of the next line after a clear
    std::size_t memory_ = 0;          // of the lines held, the open one as it was begun
    std::uint64_t version_ = 0;

    bool open_ = false;         // the last line takes more bytes of its direction
    bool after_cr_ = false;     // it ends in a CR that an LF may still follow
    std::int64_t last_at_ = 0;  // when its last bytes came, in milliseconds
};

// A local time in milliseconds, for telling how far apart two moments are.
[[nodiscard]] std::int64_t monitor_millis(const LocalTime& at);

}  // namespace sorvanta
