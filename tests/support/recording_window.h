// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/window_ops.h"

namespace sorvanta::test {

// Window operations that only remember what was asked of them. Message boxes return at once
// (as if OK was pressed); on_message lets a test act at that point.
class RecordingWindow : public WindowOps {
  public:
    void set_status_panel(StatusPanel panel, std::string_view text) override;
    void set_label_caption(std::string_view text) override { label = text; }
    void message_box(const Message& message) override;
    void beep() override { ++beeps; }
    [[nodiscard]] std::string display_text() const override { return display; }
    void set_display_text(const std::string& text) override { display = text; }

    // What a panel shows; the clock panel stays empty.
    [[nodiscard]] const std::string& panel(StatusPanel panel) const;

    std::array<std::string, 4> panels;  // panels[0] is StatusPanel::kPath
    std::vector<std::string> path_panel_history;
    std::string label = ".";
    std::vector<std::string> messages;
    std::vector<std::string> informative_texts;  // beside each of messages
    int beeps = 0;
    std::string display;

    std::function<void(const std::string&)> on_message;
};

}  // namespace sorvanta::test
