// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/forwarding_window.h"

namespace sorvanta {

// The window's operations with message boxes and beeps left out: for work done on the way out,
// where a box would stand for a failure nobody can act on any more.
class QuietWindow final : public ForwardingWindow {
  public:
    using ForwardingWindow::ForwardingWindow;

    void message_box(const Message&) override {}
    void beep() override {}
};

}  // namespace sorvanta
