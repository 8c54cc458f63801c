#pragma once

#include <string>
#include <string_view>

#include "acquisition/window_ops.h"

namespace sorvanta {

// The window's operations for the data files, with one box for a spell of failures: a message
// already shown is not shown again until a record has been written again (spell_over()); another
// message (another failure, another number) is shown at once. Everything else goes through.
class FailureNotices final : public WindowOps {
  public:
    explicit FailureNotices(WindowOps& window) : window_(window) {}

    // A record has reached its file: the next failure is news again.
    void spell_over() { shown_.clear(); }

    void message_box(std::string_view text) override {
        if (text == shown_) {
            return;
        }
        shown_ = text;
        window_.message_box(text);
    }

    void set_status_panel(StatusPanel panel, std::string_view text) override {
        window_.set_status_panel(panel, text);
    }
    void set_label_caption(std::string_view text) override { window_.set_label_caption(text); }
    void beep() override { window_.beep(); }
    [[nodiscard]] std::string display_text() const override { return window_.display_text(); }
    void set_display_text(const std::string& text) override { window_.set_display_text(text); }
    void set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) override {
        window_.set_timer(interval, std::move(on_tick));
    }
    void enable_timer(bool enabled) override { window_.enable_timer(enabled); }
    void process_events(bool wait_for_more) override { window_.process_events(wait_for_more); }

  private:
    WindowOps& window_;
    std::string shown_;  // the message of the spell under way
};

}  // namespace sorvanta
