// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/screen_pace.h"

namespace sorvanta {

// A change sets a pending flag, then either runs the callback at once or starts a single-shot
// timer for the rest of the frame; both ways end in show_now(), which skips the callback when
// nothing is pending.
ScreenPace::ScreenPace(std::function<void()> show, QObject* parent)
    : QObject(parent), show_(std::move(show)) {
    end_of_frame_.setSingleShot(true);
    connect(&end_of_frame_, &QTimer::timeout, this, [this] { show_now(); });
}

void ScreenPace::changed() {
    pending_ = true;
    if (end_of_frame_.isActive()) {
        return;
    }
    const auto frame_ms = static_cast<qint64>(kFrame.count());
    const qint64 since = since_shown_.isValid() ? since_shown_.elapsed() : frame_ms;
    if (since >= frame_ms) {
        show_now();
    } else {
        // With 15 ms of the 40 gone, it waits 25 ms.
        end_of_frame_.start(std::chrono::milliseconds(frame_ms - since));
    }
}

void ScreenPace::show_now() {
    end_of_frame_.stop();
    if (!pending_) {
        return;
    }
    pending_ = false;
    show_();
    since_shown_.start();
}

}  // namespace sorvanta
