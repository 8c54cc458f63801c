// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/window_ops.h"

namespace sorvanta {

// Window operations that pass everything on to another window's: the base of those that change
// one or two of them and leave the rest as they are.
class ForwardingWindow : public WindowOps {
  public:
    explicit ForwardingWindow(WindowOps& window) : window_(window) {}

    void set_status_panel(StatusPanel panel, std::string_view text) override {
        window_.set_status_panel(panel, text);
    }
    void set_label_caption(std::string_view text) override { window_.set_label_caption(text); }
    void message_box(const Message& message) override { window_.message_box(message); }
    void beep() override { window_.beep(); }
    [[nodiscard]] std::string display_text() const override { return window_.display_text(); }
    void set_display_text(const std::string& text) override { window_.set_display_text(text); }

  private:
    WindowOps& window_;
};

}  // namespace sorvanta
