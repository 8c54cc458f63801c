// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "trend/iso_time.h"
#include "trend/record_value.h"

namespace sorvanta {

// A record line as its data file holds it (without its line end), and where.
struct RecordLine {
    std::string_view text;
    std::string_view file;     // the data file's full path
    std::uint64_t offset = 0;  // of the line's first byte
    // When its line ended, where that is known (the session told it); a stamped record's time
    // is its stamp.
    std::optional<LocalTime> line_ended;
};

// Appends bytes as the contents of a JSON string: UTF-8 as it stands, each invalid sequence as
// U+FFFD (one for each maximal part of a sequence, as decoders do), '"' and '\' escaped, and
// control characters as JSON escapes them ("\t", "\u001b").
void append_json_text(std::string& out, std::string_view bytes);

// The JSON object of a record:
// {"time":"2027-01-02T12:24:22.085+01:00","text":"ST,+0012.345 g","value":12.345,"unit":"g",
//  "file":"/home/lab/Documents/Sorvanta/20270102.txt","offset":12345}
// "time" is the record's stamp or, unstamped, the moment its line ended, in ISO 8601 local time
// with its offset; it is left out when neither is known (an unstamped record that was in the
// file before publishing began). "text" is the instrument's line without the stamp; "value" and
// "unit" are as the trend reads them, each left out when the line has none.
class JsonPayloads {
  public:
    explicit JsonPayloads(ValueOptions value = {}) : value_(value) {}

    [[nodiscard]] std::string payload(const RecordLine& record);

  private:
    [[nodiscard]] int offset_at(const LocalTime& time);

    ValueOptions value_;
    // The offsets of the day last asked, so that a stream of records asks the C library once a
    // minute at most.
    std::optional<CalendarDay> day_;
    std::optional<DayOffsets> offsets_;
};

}  // namespace sorvanta
