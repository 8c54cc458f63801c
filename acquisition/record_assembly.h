#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/kvtm37_def.h"
#include "acquisition/local_clock.h"

namespace sorvanta {

// A chunk ends a line when it is exactly CR or CR LF. Anything else, a lone LF included, is a
// line character.
[[nodiscard]] bool is_line_end(std::string_view chunk);

// "yyyy/mm/dd,hh:mm:ss", then ".mmm" when with_msec. The separators are fixed characters,
// whatever the locale says.
[[nodiscard]] std::string format_stamp(const LocalTime& time, bool with_msec);

// Reads the clock once and formats the stamp; milliseconds only when flg_msec is -1.
[[nodiscard]] std::string Stamp_text(const Clock& clock, const kvtm37_def& state);

// The stamp and, once the line has ended, the record of the line being received. Owned by
// the acquisition loop; it is not cleared between lines.
struct LineRecord {
    std::string rec_text;
    // A line character has arrived since the last line end, so rec_text holds this line's
    // stamp rather than the previous record.
    bool stamped = false;
};

// Takes state.rcv_data, which is not a line end: the stamp is renewed while the line buffer is
// still empty, and the chunk is kept when its first byte is above 15 (bytes, not characters:
// 0x80-0xFF are kept as they are).
void take_line_char(kvtm37_def& state, LineRecord& line, const Clock& clock);

// Builds the record of the line just ended into line.rec_text: the stamp, "," and the kept
// characters with stamping on (flg_datetime -1), the kept characters alone otherwise. An empty
// line gets a stamp of its own, so it never repeats the previous record. rcv_buf is left for
// the caller to empty once the record has been written and shown.
void end_line(const kvtm37_def& state, LineRecord& line, const Clock& clock);

}  // namespace sorvanta
