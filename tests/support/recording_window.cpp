#include "tests/support/recording_window.h"

namespace sorvanta::test {

void RecordingWindow::set_status_panel(int panel, const std::string& text) {
    if (panel >= 1 && panel <= 4) {
        panels[panel - 1] = text;
    }
    if (panel == 1) {
        panel1_history.push_back(text);
    }
}

void RecordingWindow::set_label_caption(const std::string& text) {
    label = text;
}

void RecordingWindow::message_box(const std::string& text) {
    messages.push_back(text);
    if (on_message) {
        on_message(text);
    }
}

void RecordingWindow::start_timer(std::chrono::milliseconds interval) {
    timer_interval = interval;
    timer_started = true;
}

void RecordingWindow::process_events(bool wait_for_more) {
    if (on_process_events) {
        on_process_events(wait_for_more);
    }
}

}  // namespace sorvanta::test
