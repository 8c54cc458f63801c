// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/headless_window.h"

#include "core/text_room.h"

namespace sorvanta {

namespace {
// The panels are numbered from 1 and the array from 0: kPath (1) gives 0, kClock (4) gives 3.
std::size_t index_of(StatusPanel panel) {
    return static_cast<std::size_t>(panel) - static_cast<std::size_t>(StatusPanel::kPath);
}
}  // namespace

HeadlessWindow::HeadlessWindow() = default;

void HeadlessWindow::set_status_panel(StatusPanel panel, std::string_view text) {
    // Leaving here also means that on_panel never runs for the clock.
    if (panel == StatusPanel::kClock) {
        return;
    }
    panels_[index_of(panel)] = text;
    if (on_panel) {
        on_panel(panel);
    }
}

const std::string& HeadlessWindow::panel(StatusPanel panel) const {
    return panels_[index_of(panel)];
}

void HeadlessWindow::set_label_caption(std::string_view text) {
    label_ = text;
    if (on_label) {
        on_label(label_);
    }
}

void HeadlessWindow::message_box(const Message& message) {
    // Both lists grow together, before the callback, so one index finds a box's message and its
    // informative text, even from inside on_message.
    messages_.push_back(message.text);
    informative_texts_.push_back(message.informative);
    if (on_message) {
        on_message(message.text);
    }
}

void HeadlessWindow::set_display_text(const std::string& text) {
    assign_text(display_, text);
    // Counted before the callback, which thus sees the new text and the new count.
    ++display_updates_;
    if (on_display) {
        on_display();
    }
}

}  // namespace sorvanta
