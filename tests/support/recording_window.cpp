#include "tests/support/recording_window.h"

namespace sorvanta::test {

namespace {
std::size_t index_of(StatusPanel panel) {
    return static_cast<std::size_t>(panel) - static_cast<std::size_t>(StatusPanel::kPath);
}
}  // namespace

void RecordingWindow::set_status_panel(StatusPanel panel, std::string_view text) {
    if (panel == StatusPanel::kClock) {
        return;
    }
    panels[index_of(panel)] = text;
    if (panel == StatusPanel::kPath) {
        path_panel_history.emplace_back(text);
    }
}

const std::string& RecordingWindow::panel(StatusPanel panel) const {
    return panels[index_of(panel)];
}

void RecordingWindow::message_box(const Message& message) {
    messages.push_back(message.text);
    informative_texts.push_back(message.informative);
    if (on_message) {
        on_message(message.text);
    }
}

void RecordingWindow::set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) {
    timer_interval = interval;
    on_tick_ = std::move(on_tick);
}

void RecordingWindow::tick() {
    if (timer_enabled && on_tick_) {
        on_tick_();
    }
}

void RecordingWindow::process_events(bool wait_for_more) {
    if (on_process_events) {
        on_process_events(wait_for_more);
    }
}

}  // namespace sorvanta::test
