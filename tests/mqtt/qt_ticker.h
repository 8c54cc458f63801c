// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/ticker.h"

namespace sorvanta::test {

// Timers on Qt's event loop, as the program's ticker makes them, for tests against a real
// broker, where time is the broker's and the network's.
class QtTicker final : public Ticker {
  public:
    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override;
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
};

// Time moved on by the test: advance() runs the handlers of the timers that fall due, in
// order of their time. The event loop still runs whatever else comes (sockets, queued calls).
class ManualTicker final : public Ticker {
  public:
    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override;
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override { return now_; }

    void advance(std::chrono::milliseconds by);

  private:
    class Manual;
    std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
    std::vector<Manual*> timers_;
};

}  // namespace sorvanta::test
