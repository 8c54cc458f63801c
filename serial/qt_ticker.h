// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/ticker.h"

namespace sorvanta {

// The program's Ticker: timers on Qt's event loop of the thread that makes them, and the steady
// clock. Qt's default timer type keeps intervals of 20 ms and less precise and lets longer ones
// be up to 5 % late, so that they can share wakeups.
class QtTicker final : public Ticker {
  public:
    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override;
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
};

}  // namespace sorvanta
