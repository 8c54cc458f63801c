#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/window_ops.h"

namespace sorvanta::test {

// Window operations that only remember what was asked of them. Message boxes return at once
// (as if OK was pressed); on_message and on_process_events let a test act at those points.
class RecordingWindow : public WindowOps {
  public:
    void set_status_panel(StatusPanel panel, std::string_view text) override;
    void set_label_caption(std::string_view text) override { label = text; }
    void message_box(const Message& message) override;
    void beep() override { ++beeps; }
    [[nodiscard]] std::string display_text() const override { return display; }
    void set_display_text(const std::string& text) override { display = text; }
    void set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) override;
    void enable_timer(bool enabled) override { timer_enabled = enabled; }
    void process_events(bool wait_for_more) override;

    // What a panel shows; the clock panel stays empty.
    [[nodiscard]] const std::string& panel(StatusPanel panel) const;
    // Runs the timer's handler, as a tick of the enabled timer does.
    void tick();

    std::array<std::string, 4> panels;  // panels[0] is StatusPanel::kPath
    std::vector<std::string> path_panel_history;
    std::string label = ".";
    std::vector<std::string> messages;
    std::vector<std::string> informative_texts;  // beside each of messages
    int beeps = 0;
    std::string display;
    std::chrono::milliseconds timer_interval{0};
    bool timer_enabled = false;

    std::function<void(const std::string&)> on_message;
    std::function<void(bool wait_for_more)> on_process_events;

  private:
    std::function<void()> on_tick_;
};

}  // namespace sorvanta::test
