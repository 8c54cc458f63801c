#pragma once

#include <chrono>
#include <string>

namespace sorvanta {

// What the logic asks of the main window. The Qt window implements it; tests and the
// headless driver implement it without a display. Text is bytes (UTF-8 where it is shown).
class WindowOps {
  public:
    virtual ~WindowOps() = default;

    // Status bar panel text; panels are numbered from 1 (1 path, 2 port, 3 phase).
    virtual void set_status_panel(int panel, const std::string& text) = 0;
    // Caption of the line-event label.
    virtual void set_label_caption(const std::string& text) = 0;
    // A modal message box with an OK button only and the program's title; returns when the
    // user has dismissed it. Window events go on being processed meanwhile.
    virtual void message_box(const std::string& text) = 0;
    virtual void beep() = 0;

    // The record display.
    [[nodiscard]] virtual std::string display_text() const = 0;
    virtual void set_display_text(const std::string& text) = 0;

    // The tick timer: sets its interval and enables it. Each tick sets tim_flag to -1.
    virtual void start_timer(std::chrono::milliseconds interval) = 0;

    // Lets the window system process pending events once. With wait_for_more, sleeps until
    // at least one event (a tick, a click, the port) has arrived and been processed.
    virtual void process_events(bool wait_for_more) = 0;
};

}  // namespace sorvanta
