// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/screen_pace.h"

#include <utility>

namespace sorvanta {

// Merges bursts of changes into single showings: a pending flag remembers them, and a timer or a
// direct call ends in show_now().
ScreenPace::ScreenPace(Ticker& ticker, std::function<void()> show)
    : ticker_(ticker),
      show_(std::move(show)),
      end_of_frame_(ticker.make_timer([this] { show_now(); })) {}

void ScreenPace::changed() {
    pending_ = true;
    if (end_of_frame_->active()) {
        return;
    }
    using std::chrono::milliseconds;
    // Before the first showing a whole frame counts as passed; 30 ms after one, 70 remain.
    const milliseconds since =
        shown_at_ ? std::chrono::duration_cast<milliseconds>(ticker_.now() - *shown_at_) : kFrame;
    if (since >= kFrame) {
        show_now();
    } else {
        end_of_frame_->start(kFrame - since);
    }
}

void ScreenPace::show_now() {
    end_of_frame_->stop();
    if (!pending_) {
        return;
    }
    pending_ = false;
    show_();
    // Taken after the callback, so a slow showing still leaves a full frame.
    shown_at_ = ticker_.now();
}

}  // namespace sorvanta
