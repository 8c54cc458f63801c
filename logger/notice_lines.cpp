// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/notice_lines.h"

#include <utility>

#include "core/texts.h"
#include "serial/device_facts.h"
#include "session/port_events.h"
#include "session/port_setup.h"

namespace sorvanta {

// Starting from the label's nothing-to-report caption, a first event with that caption is no
// change and prints nothing.
NoticeLines::NoticeLines(OutputStream& err, const Settings& settings)
    : err_(err), settings_(settings), caption_(text::kNoPortEvent) {}

void NoticeLines::on_port_event(const PortEvent& event) {
    std::string caption = port_event_caption(event);
    if (caption == caption_) {
        return;
    }
    // Kept even when not told: an error, then ".", then the same error gives two lines.
    caption_ = std::move(caption);
    if (caption_ != text::kNoPortEvent) {
        port_line(caption_);
    }
}

void NoticeLines::port_line(std::string_view what) {
    line(text::logger_port_line(port(), what));
}

void NoticeLines::line(std::string_view line) {
    // Text and newline go in one write, since the stream drops a write whole.
    std::string whole(line);
    whole += '\n';
    (void)err_.write(whole);
}

// Built anew for each line, from the settings as they are then.
std::string NoticeLines::port() const {
    return text::logger_port(text::port_name(settings_.port), device_target(port_path(settings_)));
}

}  // namespace sorvanta
