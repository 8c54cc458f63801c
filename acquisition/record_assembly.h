// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "core/settings.h"

namespace sorvanta {

// A chunk ends a line when it is exactly CR or CR LF. Anything else, a lone LF included, is a
// line character.
[[nodiscard]] bool is_line_end(std::string_view chunk);

// Which chunks end a line, for the line end chosen: CR (as is_line_end), LF (exactly LF or
// CR LF), or either (CR, LF, CR LF or LF CR). With either, the LF right after a CR that ended a
// line, or the CR right after such an LF, ends no line of its own: it is a line character, which
// only renews the stamp, so a pair ends one line and not two.
class LineEnds {
  public:
    explicit LineEnds(LineEnd end = LineEnd::kCr) : end_(end) {}

    // Whether the chunk ends a line; it is remembered for the next.
    [[nodiscard]] bool take(std::string_view chunk);

    // For bytes that are each a chunk of their own: the index of the first that would end a
    // line, npos for none. Nothing is remembered: took_line_characters() and took_end() say
    // what was taken.
    [[nodiscard]] std::size_t find(std::string_view bytes) const;
    // One or more bytes were taken that end no line.
    void took_line_characters() { pair_ = 0; }
    // The byte find() named was taken.
    void took_end(char byte);

  private:
    LineEnd end_;
    char pair_ = 0;  // the byte that would only complete the line end just taken; 0 for none
};

// "yyyy/mm/dd,hh:mm:ss", then ".mmm" when with_msec. The separators are fixed characters,
// whatever the locale says.
[[nodiscard]] std::string format_stamp(const LocalTime& time, bool with_msec);

// The length of a stamp format_stamp makes.
[[nodiscard]] constexpr std::size_t stamp_size(bool with_msec) {
    return with_msec ? 23 : 19;
}

// Reads the clock once and formats the stamp.
[[nodiscard]] std::string read_stamp(const Clock& clock, bool with_msec);

// The settings a record is built with.
struct StampFlags {
    bool stamp_date_time = false;     // records carry the stamp
    bool stamp_milliseconds = false;  // the stamp carries milliseconds

    friend bool operator==(const StampFlags&, const StampFlags&) = default;
};
[[nodiscard]] StampFlags stamp_flags(const Settings& settings);

// One line as it arrives, a chunk at a time: its kept characters and the stamp of its first
// character. The acquisition loop owns one.
class LineAssembler {
  public:
    explicit LineAssembler(LineEnd end = LineEnd::kCr) : ends_(end) {}

    // A line whose kept characters reach this many bytes without a line end becomes a record
    // there, and what follows is the next line with a stamp of its own: no instrument can make
    // a line take more memory than this.
    static constexpr std::size_t kLongestLine = std::size_t{1} << 20;  // 1 MiB

    // Takes the next chunk from the port and returns the record when the chunk ends the line
    // (LineEnds: CR unless begin() chose another line end).
    // A line character renews the stamp while the line is still empty and is kept when its
    // first byte is above 15 or a tab (bytes, not characters: 0x80-0xFF are kept as they are). At
    // the line end the record is the stamp, "," and the kept characters with stamping on
    // (stamp_date_time), the kept characters alone otherwise; an empty line gets a stamp of its
    // own, so it never repeats the previous record. A line that reaches kLongestLine ends there.
    // The clock is read only for a stamp.
    [[nodiscard]] std::optional<std::string> take(std::string_view chunk, const Clock& clock,
                                                  StampFlags flags);

    // The bytes of one read of the port, taken as one chunk each would be by take(), with the
    // same records, stamps included: the clock gives the moment of the read, read at most once
    // for each line that begins or ends in it. Takes bytes from the front of `bytes` up to the
    // end of the next record and returns it, or takes them all and returns nothing. A line is
    // handled in runs, not byte by byte: its line end is found with memchr and its kept
    // characters are appended at once.
    [[nodiscard]] std::optional<std::string> take_bytes(std::string_view& bytes, const Clock& clock,
                                                        StampFlags flags);

    // A chunk that is not assembled (the synchronisation's, or a line dropped after the port
    // reopened): whether it ends a line, counted as take() would count it.
    [[nodiscard]] bool skip(std::string_view chunk) { return ends_.take(chunk); }
    // Bytes that are not assembled, each a chunk: takes them from the front of `bytes` up to
    // and with the first that ends a line and returns true, or takes them all and returns false.
    [[nodiscard]] bool skip_bytes(std::string_view& bytes);

    // A run begins: lines end as `end` says, and nothing of an earlier line is left.
    void begin(LineEnd end);
    // Forgets the line being received; the line end just taken still pairs with what follows.
    void clear();

    // The kept characters of the line being received.
    [[nodiscard]] const std::string& kept() const { return kept_; }
    // The time the stamp of the record take() last returned shows, to its precision
    // (millisecond 0 for a stamp without milliseconds); meaningless for a record without one.
    [[nodiscard]] const LocalTime& stamp_time() const { return stamp_time_; }

  private:
    [[nodiscard]] std::string end_line(const Clock& clock, StampFlags flags);
    // Reads the clock once for the stamp of the line being received.
    void take_stamp(const Clock& clock, bool with_msec);
    // Takes line characters (none of which ends a line) from the front of `run`; a record when
    // the line reaches kLongestLine, and `used` says how far it got.
    [[nodiscard]] std::optional<std::string> take_run(std::string_view run, std::size_t& used,
                                                      const Clock& clock, StampFlags flags);

    LineEnds ends_;
    std::string kept_;
    std::string stamp_;
    LocalTime stamp_time_;
    // A line character has arrived since the last line end, so stamp_ is this line's.
    bool stamped_ = false;
};

}  // namespace sorvanta
