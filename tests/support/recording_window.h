#pragma once

#include <functional>
#include <string>
#include <vector>

#include "acquisition/window_ops.h"

namespace sorvanta::test {

// Window operations that only remember what was asked of them. Message boxes return at once
// (as if OK was pressed); on_message and on_process_events let a test act at those points.
class RecordingWindow : public WindowOps {
  public:
    void set_status_panel(int panel, const std::string& text) override;
    void set_label_caption(const std::string& text) override;
    void message_box(const std::string& text) override;
    void beep() override { ++beeps; }
    [[nodiscard]] std::string display_text() const override { return display; }
    void set_display_text(const std::string& text) override { display = text; }
    void start_timer(std::chrono::milliseconds interval) override;
    void process_events(bool wait_for_more) override;

    std::string panels[4];  // panels[0] is panel 1
    std::vector<std::string> panel1_history;
    std::string label = ".";
    std::vector<std::string> messages;
    int beeps = 0;
    std::string display;
    std::chrono::milliseconds timer_interval{0};
    bool timer_started = false;

    std::function<void(const std::string&)> on_message;
    std::function<void(bool wait_for_more)> on_process_events;
};

}  // namespace sorvanta::test
