// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace sorvanta {

// The acquisition loop's timer, tick timer: while it runs, the loop's tick handler runs once per
// interval, from the application's event loop. An interval of 0 runs it as soon as the events
// already pending have been handled. The session gives it a Qt timer; tests tick by hand.
class LoopTimer {
  public:
    virtual ~LoopTimer() = default;
    // Starts the timer, or changes the interval of a running one.
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
};

}  // namespace sorvanta
