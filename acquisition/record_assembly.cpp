// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/record_assembly.h"

#include "core/digits.h"
#include "core/text_room.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sorvanta {

namespace {
constexpr unsigned char kHighestDroppedCode = 15;

// Codes 0-15 are dropped, except a tab: it keeps an instrument's fields apart ("12.5\t13.4"
// must not become the number 12.513.4).
bool kept_byte(unsigned char byte) {
    return byte > kHighestDroppedCode || byte == '\t';
}
}  // namespace

// The whole chunk must match: a lone LF is no line end here, nor is text that merely finishes with
// CR.
bool is_line_end(std::string_view chunk) {
    return chunk == "\r" || chunk == "\r\n";
}

// In kCrOrLf mode pair_ holds the byte that would complete a two-byte line end. CR and LF arriving
// as separate chunks thus end one line: CR returns true and sets pair_ to LF, then LF is swallowed
// with false.
bool LineEnds::take(std::string_view chunk) {
    switch (end_) {
        case LineEnd::kCr:
            return is_line_end(chunk);
        case LineEnd::kLf:
            return chunk == "\n" || chunk == "\r\n";
        case LineEnd::kCrOrLf:
            break;
    }
    if (chunk.size() == 1 && chunk.front() == pair_) {
        pair_ = 0;  // the second byte of CR LF or LF CR
        return false;
    }
    // Any other chunk cancels the wait, so CR, "a", LF ends two lines.
    pair_ = 0;
    if (chunk == "\r" || chunk == "\n") {
        pair_ = chunk.front() == '\r' ? '\n' : '\r';
        return true;
    }
    return chunk == "\r\n" || chunk == "\n\r";
}

// Changes no state: the caller reports what it consumed through took_line_characters and took_end,
// or the next search would start from a stale pair_.
std::size_t LineEnds::find(std::string_view bytes) const {
    // The index in `in` of the first `byte` before `before`, or npos.
    const auto index_in = [](std::string_view in, char byte, std::size_t before) {
        const void* const found = std::memchr(in.data(), byte, before);
        return found == nullptr
                   ? std::string_view::npos
                   : static_cast<std::size_t>(static_cast<const char*>(found) - in.data());
    };
    switch (end_) {
        case LineEnd::kCr:
            return index_in(bytes, '\r', bytes.size());
        case LineEnd::kLf:
            return index_in(bytes, '\n', bytes.size());
        case LineEnd::kCrOrLf:
            break;
    }
    // The byte that completes the pair just taken ends no line of its own.
    const std::size_t from = !bytes.empty() && pair_ != 0 && bytes.front() == pair_ ? 1 : 0;
    // After a CR, "\nab\r" is searched from "ab\r": the CR is at 2 there, and adding `from` back
    // gives 3 in `bytes`.
    const std::string_view rest = bytes.substr(from);
    std::size_t cr = index_in(rest, '\r', rest.size());
    // LF is sought only in front of the CR, so one that is found is the earlier line end.
    const std::size_t lf = index_in(rest, '\n', cr == std::string_view::npos ? rest.size() : cr);
    if (lf != std::string_view::npos) {
        cr = lf;
    }
    return cr == std::string_view::npos ? cr : cr + from;
}

void LineEnds::took_end(char byte) {
    pair_ = 0;
    if (end_ == LineEnd::kCrOrLf) {
        pair_ = byte == '\r' ? '\n' : '\r';
    }
}

std::string format_stamp(const LocalTime& t, bool with_msec) {
    std::string stamp;
    stamp.reserve(24);
    append_digits(stamp, t.year, 4);
    stamp += '/';
    append_digits(stamp, t.month, 2);
    stamp += '/';
    append_digits(stamp, t.day, 2);
    stamp += ',';
    append_digits(stamp, t.hour, 2);
    stamp += ':';
    append_digits(stamp, t.minute, 2);
    stamp += ':';
    append_digits(stamp, t.second, 2);
    if (with_msec) {
        stamp += '.';
        append_digits(stamp, t.millisecond, 3);
    }
    return stamp;
}

std::string read_stamp(const Clock& clock, bool with_msec) {
    return format_stamp(clock(), with_msec);
}

StampFlags stamp_flags(const Settings& settings) {
    return StampFlags{.stamp_date_time = settings.stamp_date_time,
                      .stamp_milliseconds = settings.stamp_milliseconds};
}

// The first byte alone decides whether the whole chunk is kept or dropped.
std::optional<std::string> LineAssembler::take(std::string_view chunk, const Clock& clock,
                                               StampFlags flags) {
    if (ends_.take(chunk)) {
        return end_line(clock, flags);
    }
    // Until something is kept, each chunk renews the stamp, so a record carries the time of its
    // first kept character, not that of dropped bytes before it.
    if (kept_.empty()) {
        take_stamp(clock, flags.stamp_milliseconds);
        stamped_ = true;
    }
    if (!chunk.empty() && kept_byte(static_cast<unsigned char>(chunk.front()))) {
        kept_ += chunk;
        // A line that reaches the limit becomes a record without waiting for its line end. If the
        // line end follows directly, it yields an empty record.
        if (kept_.size() >= kLongestLine) {
            return end_line(clock, flags);
        }
    }
    return std::nullopt;
}

// Gives at most one record per call and removes the bytes it used, so the caller repeats until
// nullopt, which comes only with `bytes` empty. "ab\rcd" gives "ab" and leaves "cd"; the next call
// stores "cd" for a later read to finish.
std::optional<std::string> LineAssembler::take_bytes(std::string_view& bytes, const Clock& clock,
                                                     StampFlags flags) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const std::size_t end = ends_.find(bytes);
    const std::string_view run = bytes.substr(0, end);
    if (!run.empty()) {
        std::size_t used = 0;
        auto record = take_run(run, used, clock, flags);
        ends_.took_line_characters();
        // The line was cut at its length limit: the unused bytes, line end included, stay for the
        // next call.
        if (record) {
            bytes.remove_prefix(used);
            return record;
        }
    }
    if (end == std::string_view::npos) {
        bytes = {};
        return std::nullopt;
    }
    ends_.took_end(bytes[end]);
    bytes.remove_prefix(end + 1);
    return end_line(clock, flags);
}

std::optional<std::string> LineAssembler::take_run(std::string_view run, std::size_t& used,
                                                   const Clock& clock, StampFlags flags) {
    // Every byte of the run renews the stamp while the line is still empty; they were all read
    // at one moment, so the first does it for them all.
    if (kept_.empty()) {
        take_stamp(clock, flags.stamp_milliseconds);
        stamped_ = true;
    }
    const auto* const data = reinterpret_cast<const unsigned char*>(run.data());
    std::size_t i = 0;
    while (i < run.size()) {
        while (i < run.size() && !kept_byte(data[i])) {
            ++i;
        }
        std::size_t kept_end = i;
        while (kept_end < run.size() && kept_byte(data[kept_end])) {
            ++kept_end;
        }
        // At least one byte of room is left here, because a full line is ended at once. With room
        // for 3 and 5 kept bytes ahead, 3 are taken and the other 2 begin the next line.
        const std::size_t room = kLongestLine - kept_.size();
        const std::size_t taken = std::min(kept_end - i, room);
        kept_.append(run.data() + i, taken);
        if (kept_.size() >= kLongestLine) {
            used = i + taken;
            return end_line(clock, flags);
        }
        i = kept_end;
    }
    used = run.size();
    return std::nullopt;
}

// Discards input up to and including the next line end, without making a record or touching kept_.
// False means the line end has not come yet and all of `bytes` was used up.
bool LineAssembler::skip_bytes(std::string_view& bytes) {
    const std::size_t end = ends_.find(bytes);
    if (end == std::string_view::npos) {
        if (!bytes.empty()) {
            ends_.took_line_characters();
        }
        bytes = {};
        return false;
    }
    if (end > 0) {
        ends_.took_line_characters();
    }
    ends_.took_end(bytes[end]);
    bytes.remove_prefix(end + 1);
    return true;
}

std::string LineAssembler::end_line(const Clock& clock, StampFlags flags) {
    std::string record;
    if (flags.stamp_date_time) {
        // A line end with nothing before it has taken no stamp yet, so a blank line gets the time
        // of its end.
        if (!stamped_) {
            take_stamp(clock, flags.stamp_milliseconds);
        }
        record.reserve(stamp_.size() + 1 + kept_.size());
        record += stamp_;
        record += ',';
        record += kept_;
    } else if (kept_.capacity() > kKeptTextRoom) {
        record = std::move(kept_);  // a long line's room goes with its record
    } else {
        // Copying leaves kept_ its buffer for the next line.
        record = kept_;
    }
    // Needed after the move too, since a moved-from string has unspecified content.
    clear_text(kept_);
    stamped_ = false;
    return record;
}

// Reuses the previous text within one second: from 14:07:09.042 to 14:07:09.043 only the last
// three digits are rewritten. The size check forces a full format for the first stamp and when
// milliseconds are switched on or off.
void LineAssembler::take_stamp(const Clock& clock, bool with_msec) {
    const LocalTime now = clock();
    LocalTime second = now;
    second.millisecond = 0;
    LocalTime last_second = stamp_time_;
    last_second.millisecond = 0;
    if (stamp_.size() == stamp_size(with_msec) && second == last_second) {
        // Within the second of the last stamp only the milliseconds can differ.
        if (with_msec) {
            // Cuts back to the seconds and the dot, ready for new digits.
            stamp_.resize(stamp_size(false) + 1);
            append_digits(stamp_, now.millisecond, 3);
        }
    } else {
        stamp_ = format_stamp(now, with_msec);
    }
    stamp_time_ = with_msec ? now : second;
}

// A fresh LineEnds also forgets a half-taken CR LF pair, which clear() alone leaves pending.
void LineAssembler::begin(LineEnd end) {
    ends_ = LineEnds(end);
    clear();
}

void LineAssembler::clear() {
    clear_text(kept_);
    stamped_ = false;
}

}  // namespace sorvanta
