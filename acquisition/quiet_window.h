#pragma once

#include <string>

#include "acquisition/window_ops.h"

namespace sorvanta {

// The window's operations with message boxes and beeps left out: for work done on the way out,
// where a box would hold the program's end for a failure nobody can act on any more.
class QuietWindow final : public WindowOps {
  public:
    explicit QuietWindow(WindowOps& window) : window_(window) {}

    void set_status_panel(StatusPanel panel, std::string_view text) override {
        window_.set_status_panel(panel, text);
    }
    void set_label_caption(std::string_view text) override { window_.set_label_caption(text); }
    void message_box(std::string_view) override {}
    void beep() override {}
    [[nodiscard]] std::string display_text() const override { return window_.display_text(); }
    void set_display_text(const std::string& text) override { window_.set_display_text(text); }
    void set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) override {
        window_.set_timer(interval, std::move(on_tick));
    }
    void enable_timer(bool enabled) override { window_.enable_timer(enabled); }
    void process_events(bool wait_for_more) override { window_.process_events(wait_for_more); }

  private:
    WindowOps& window_;
};

}  // namespace sorvanta
