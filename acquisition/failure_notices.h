// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/session_events.h"

namespace sorvanta {

// What the data files tell the session's listeners: a data file being made, and their failures,
// with one message for a spell of failures: a message already told is not told again until a
// record has been written again (spell_over()); another message (another failure, another
// number) is told at once. While the spell goes on, the message's informative text (the records
// kept by now) is told again whenever it changes (on_failure_changed), and the spell's end with
// how many kept records were written then (on_failure_over). Untold notices tell no failure at
// all (the last quiet try at END, where a box would stand for a failure nobody can act on any
// more), and leave the spell as it is.
class FailureNotices {
  public:
    enum class Failures { kTold, kUntold };

    explicit FailureNotices(SessionObservers& observers, Failures failures = Failures::kTold)
        : observers_(observers), failures_(failures) {}

    // A record has reached its file, and with it `written` records that had been kept: the next
    // failure is news again.
    void spell_over(std::size_t written = 0) {
        if (shown_.text.empty()) {
            return;
        }
        const Message over = std::exchange(shown_, Message({}));
        observers_.tell(&SessionListener::on_failure_over, over, written);
    }

    // A new spell of a message whose box still stands goes to that box (the window's doing), so
    // its informative text (the records kept by now) is that of the new spell.
    void failure(const Message& message) {
        if (failures_ == Failures::kUntold) {
            return;
        }
        if (message.text == shown_.text) {
            if (message.informative != shown_.informative) {
                shown_.informative = message.informative;
                observers_.tell(&SessionListener::on_failure_changed, message);
            }
            return;
        }
        shown_ = message;
        observers_.tell(&SessionListener::on_failure, message);
    }

    void data_file_made(std::string_view path) {
        observers_.tell(&SessionListener::on_data_file_made, path);
    }

  private:
    SessionObservers& observers_;
    Failures failures_;
    Message shown_{{}};  // the message of the spell under way; an empty text for none
};

}  // namespace sorvanta
