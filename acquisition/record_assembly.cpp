#include "acquisition/record_assembly.h"

#include <cstdio>

namespace sorvanta {

namespace {
constexpr unsigned char kHighestDroppedCode = 15;
}  // namespace

bool is_line_end(std::string_view chunk) {
    return chunk == "\r" || chunk == "\r\n";
}

std::string format_stamp(const LocalTime& t, bool with_msec) {
    char text[32];
    int length = std::snprintf(text, sizeof text, "%04u/%02u/%02u,%02u:%02u:%02u", t.year, t.month,
                               t.day, t.hour, t.minute, t.second);
    if (with_msec) {
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                ".%03u", t.millisecond);
    }
    return std::string(text, static_cast<std::size_t>(length));
}

std::string Stamp_text(const Clock& clock, const kvtm37_def& state) {
    return format_stamp(clock(), state.flg_msec == kTrue);
}

void take_line_char(kvtm37_def& state, LineRecord& line, const Clock& clock) {
    if (state.rcv_buf.empty()) {
        line.rec_text = Stamp_text(clock, state);
        line.stamped = true;
    }
    if (!state.rcv_data.empty() &&
        static_cast<unsigned char>(state.rcv_data.front()) > kHighestDroppedCode) {
        state.rcv_buf += state.rcv_data;
    }
}

void end_line(const kvtm37_def& state, LineRecord& line, const Clock& clock) {
    if (state.flg_datetime == kTrue) {
        if (!line.stamped) {
            line.rec_text = Stamp_text(clock, state);
        }
        line.rec_text += ',';
        line.rec_text += state.rcv_buf;
    } else {
        line.rec_text = state.rcv_buf;
    }
    line.stamped = false;
}

}  // namespace sorvanta
