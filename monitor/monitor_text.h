// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "monitor/monitor_log.h"

// How the monitor shows its lines: as text, each control character by its name, or as hex rows
// with the text beside them. Plain functions over plain values, returning UTF-8.
namespace sorvanta::monitor_text {

// "hh:mm:ss.mmm".
[[nodiscard]] std::string time_text(const LocalTime& at);
// "RX" for the instrument's bytes, "TX" for those sent, "--" for an event.
[[nodiscard]] std::string_view direction_tag(MonitorDirection direction);

// The bytes as text: printable characters as they are (UTF-8 sequences whole), every control
// character by its name in angle brackets (<CR><LF>, <NUL>, <ESC>, <DEL>), any other byte that
// is no part of a UTF-8 character as <xHH>.
[[nodiscard]] std::string shown_bytes(std::string_view bytes);

// A line as text: "12:03:04.123 RX 20.5 g<CR><LF>", or "12:03:04.123 -- Com1 : Reconnected".
[[nodiscard]] std::string text_row(const MonitorLine& line);

// The `row`-th hex row of a line (from 0): its time and direction on the first row, blanks of
// the same width on the others, then the row's bytes as two hex digits each (up to 16), and
// beside them the same bytes as characters, "." for any that is not printable ASCII. An event
// shows its text on its one row.
[[nodiscard]] std::string hex_row(const MonitorLine& line, std::size_t row);

// Whether `row` holds `needle`, ASCII letters in either case.
[[nodiscard]] bool contains(std::string_view row, std::string_view needle);

}  // namespace sorvanta::monitor_text
