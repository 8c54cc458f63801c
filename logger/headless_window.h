// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/window_ops.h"

namespace sorvanta {

// The window operations without a display: the panels, the label and the record display kept
// as text. With a session, it runs the acquisition loop, the serial component and the data files
// exactly as the main window does, for the logger without a window, tests and benchmarks.
class HeadlessWindow : public WindowOps {
  public:
    HeadlessWindow();
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    void set_status_panel(StatusPanel panel, std::string_view text) override;
    // Kept, then on_label runs (when set).
    void set_label_caption(std::string_view text) override;
    // Recorded, then on_message runs (when set), then it returns as if OK was pressed.
    void message_box(const Message& message) override;
    void beep() override { ++beeps_; }
    [[nodiscard]] std::string display_text() const override { return display_; }
    void set_display_text(const std::string& text) override;

    // What the window shows; the clock panel stays empty.
    [[nodiscard]] const std::string& panel(StatusPanel panel) const;
    [[nodiscard]] const std::string& label() const { return label_; }
    // The boxes' messages, and beside each its informative text.
    [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
    [[nodiscard]] const std::vector<std::string>& informative_texts() const {
        return informative_texts_;
    }
    [[nodiscard]] int beeps() const { return beeps_; }
    // Counts, for tests and benchmarks.
    [[nodiscard]] std::uint64_t display_updates() const { return display_updates_; }

    // Runs inside message_box, with the box "up".
    std::function<void(const std::string& text)> on_message;
    // Runs after each display update with the record display's new text.
    std::function<void()> on_display;
    // Runs after each status panel's text is set.
    std::function<void(StatusPanel panel)> on_panel;
    // Runs each time the label's caption is set, with the caption.
    std::function<void(const std::string& caption)> on_label;

  private:
    std::array<std::string, 4> panels_;  // panels_[0] is StatusPanel::kPath
    std::string label_ = ".";
    std::string display_;
    std::vector<std::string> messages_;
    std::vector<std::string> informative_texts_;
    int beeps_ = 0;
    std::uint64_t display_updates_ = 0;
};

}  // namespace sorvanta
