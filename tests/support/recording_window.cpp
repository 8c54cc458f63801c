// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recording_window.h"

namespace sorvanta::test {

namespace {
// The index is the distance from kPath, so kPath itself gives 0. The panel passed must lie at most
// three places above kPath, because panels has four slots and its operator[] checks no bounds.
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
    // The box is recorded before the callback runs, so on_message finds it as the last entry of
    // messages.
    if (on_message) {
        on_message(message.text);
    }
}

}  // namespace sorvanta::test
