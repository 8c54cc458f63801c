// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/session_events.h"

namespace sorvanta {

// The main window's status bar panels, left to right, numbered as the layout numbers them.
enum class StatusPanel {
    kPath = 1,   // the data directory, or the data file just made
    kPort = 2,   // "COM1/9600"
    kPhase = 3,  // "Wait...", "Initialize...", "RcvData...", "Stop..."
    kClock = 4,  // the time of day, kept by the status bar itself
};


// What the logic asks of the main window. The Qt window implements it; tests and the
// headless driver implement it without a display. Text is bytes (UTF-8 where it is shown).
class WindowOps {
  public:
    virtual ~WindowOps() = default;

    // Text of a status panel; the clock panel keeps itself and ignores this.
    virtual void set_status_panel(StatusPanel panel, std::string_view text) = 0;
    // Caption of the line-event label.
    virtual void set_label_caption(std::string_view text) = 0;
    // A message box with an OK button only and the program's title. It returns at once: the box
    // stands until the user dismisses it, holding nothing up meanwhile. While a box with the
    // same text still stands, that box takes the new informative text instead of a second box.
    virtual void message_box(const Message& message) = 0;
    virtual void beep() = 0;

    // The record display.
    [[nodiscard]] virtual std::string display_text() const = 0;
    virtual void set_display_text(const std::string& text) = 0;
};

}  // namespace sorvanta
