// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"
#include "logger/output_stream.h"

namespace sorvanta {

// What the window shows in message boxes and in the line-event label, as lines on standard
// error for a terminal or the journal: one event a line, no colours, each naming the port and
// the device it leads to, "sorvanta-logger: COM6 (/dev/ttyUSB0): Error : <COM6> 2". The boxes
// come one for a spell of the same failure already; a caption is told when it changes, as the
// label would show it, and the label's "." (nothing to report) is not told at all.
class NoticeLines {
  public:
    // The settings give the port's name; both must outlive this.
    NoticeLines(OutputStream& err, const Settings& settings);

    void message_box(std::string_view text) { port_line(text); }
    void label_caption(std::string_view caption);
    // A line about the port: "sorvanta-logger: <port>: <what>".
    void port_line(std::string_view what);
    // A line of its own, as it stands.
    void line(std::string_view line);

    // "COM6 (/dev/ttyUSB0)", or the device path given and where it leads.
    [[nodiscard]] std::string port() const;

  private:
    OutputStream& err_;
    const Settings& settings_;
    std::string caption_;  // the last caption told
};

}  // namespace sorvanta
