// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/record_assembly.h"

#include "core/digits.h"
#include "core/text_room.h"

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

bool is_line_end(std::string_view chunk) {
    return chunk == "\r" || chunk == "\r\n";
}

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
    pair_ = 0;
    if (chunk == "\r" || chunk == "\n") {
        pair_ = chunk.front() == '\r' ? '\n' : '\r';
        return true;
    }
    return chunk == "\r\n" || chunk == "\n\r";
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

std::optional<std::string> LineAssembler::take(std::string_view chunk, const Clock& clock,
                                               StampFlags flags) {
    if (ends_.take(chunk)) {
        return end_line(clock, flags);
    }
    if (kept_.empty()) {
        take_stamp(clock, flags.stamp_milliseconds);
        stamped_ = true;
    }
    if (!chunk.empty() && kept_byte(static_cast<unsigned char>(chunk.front()))) {
        kept_ += chunk;
        if (kept_.size() >= kLongestLine) {
            return end_line(clock, flags);
        }
    }
    return std::nullopt;
}

std::string LineAssembler::end_line(const Clock& clock, StampFlags flags) {
    std::string record;
    if (flags.stamp_date_time) {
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
        record = kept_;
    }
    clear_text(kept_);
    stamped_ = false;
    return record;
}

void LineAssembler::take_stamp(const Clock& clock, bool with_msec) {
    stamp_time_ = clock();
    stamp_ = format_stamp(stamp_time_, with_msec);
    if (!with_msec) {
        stamp_time_.millisecond = 0;
    }
}

void LineAssembler::begin(LineEnd end) {
    ends_ = LineEnds(end);
    clear();
}

void LineAssembler::clear() {
    clear_text(kept_);
    stamped_ = false;
}

}  // namespace sorvanta
