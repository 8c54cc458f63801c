// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/session_events.h"
#include "core/settings.h"
#include "logger/output_stream.h"

namespace sorvanta {

// What the session tells that the window would show in message boxes and in the line-event
// label, as lines on standard error for a terminal or the journal: one event a line, no colours,
// each naming the port and the device it leads to, "sorvanta-logger: COM6 (/dev/ttyUSB0): Error :
// <COM6> 2". Failures come one for a spell of the same failure already; a port event is told when
// it changes the caption the label would show, as the label would show it, and the label's "."
// (nothing to report) is not told at all. The line about the records rescued at END is told as it
// stands.
class NoticeLines final : public SessionListener {
  public:
    // The settings give the port's name; both must outlive this.
    NoticeLines(OutputStream& err, const Settings& settings);

    void on_failure(const Message& message) override { port_line(message.text); }
    void on_port_event(const PortEvent& event) override;
    void on_rescued(const RescueEvent& rescue) override { line(rescue.report); }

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
