// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/ticker.h"

namespace sorvanta {

// Shows what changes at the screen's pace instead of the line's. The first change after a quiet
// frame is shown at once, so a click or a lone record shows without delay; changes that come
// faster are shown together when the frame is over, at most once a frame (10 times a
// second: a line streaming records costs the window ten repaints a second, and the eye takes
// no more from text that changes that fast). show_now() shows the newest state at once (the line
// has gone quiet, the run stops). The ticker times the frames, and must outlive the pace.
class ScreenPace {
  public:
    static constexpr std::chrono::milliseconds kFrame{100};

    ScreenPace(Ticker& ticker, std::function<void()> show);
    ScreenPace(const ScreenPace&) = delete;
    ScreenPace& operator=(const ScreenPace&) = delete;

    // Something to show has changed.
    void changed();
    // Shows what has changed, now.
    void show_now();

  private:
    Ticker& ticker_;
    std::function<void()> show_;
    std::unique_ptr<Timer> end_of_frame_;
    std::optional<std::chrono::steady_clock::time_point> shown_at_;  // the last showing
    bool pending_ = false;
};

}  // namespace sorvanta
