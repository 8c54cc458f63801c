// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace sorvanta {

// A repeating timer made by a Ticker. Its handler runs from the event loop, once per interval
// while it runs; an interval of 0 runs it as soon as the events already pending are handled.
class Timer {
  public:
    virtual ~Timer() = default;
    // Starts the timer, or changes the interval of a running one (counting from now).
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool active() const = 0;
};

// Where every timer of the program comes from, so that tests move time on instead of waiting.
// The program's ticker runs on Qt's event loop; tests tick by hand.
class Ticker {
  public:
    virtual ~Ticker() = default;
    // A stopped timer whose handler is `on_tick`. The timer must not outlive the ticker.
    [[nodiscard]] virtual std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) = 0;
    // The ticker's monotonic time.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() const = 0;
};

}  // namespace sorvanta
