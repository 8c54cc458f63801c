// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/forwarding_window.h"

namespace sorvanta {

// The window's operations for the data files, with one box for a spell of failures: a message
// already shown is not shown again until a record has been written again (spell_over()); another
// message (another failure, another number) is shown at once. Everything else goes through.
class FailureNotices final : public ForwardingWindow {
  public:
    using ForwardingWindow::ForwardingWindow;

    // A record has reached its file: the next failure is news again.
    void spell_over() { shown_.clear(); }

    // A new spell of a message whose box still stands goes to that box, so its informative text
    // (the records kept by now) is that of the new spell.
    void message_box(const Message& message) override {
        if (message.text == shown_) {
            return;
        }
        shown_ = message.text;
        ForwardingWindow::message_box(message);
    }

  private:
    std::string shown_;  // the message of the spell under way
};

}  // namespace sorvanta
