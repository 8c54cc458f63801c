#pragma once

#include <string>
#include <string_view>

#include "acquisition/forwarding_window.h"

namespace sorvanta {

// The window's operations for the data files, with one box for a spell of failures: a message
// already shown is not shown again until a record has been written again (spell_over()); another
// message (another failure, another number) is shown at once. Everything else goes through.
class FailureNotices final : public ForwardingWindow {
  public:
    using ForwardingWindow::ForwardingWindow;

    // A record has reached its file: the next failure is news again.
    void spell_over() { shown_.clear(); }

    void message_box(std::string_view text) override {
        if (text == shown_) {
            return;
        }
        shown_ = text;
        ForwardingWindow::message_box(text);
    }

  private:
    std::string shown_;  // the message of the spell under way
};

}  // namespace sorvanta
