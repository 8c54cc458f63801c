// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

#include "core/ticker.h"

namespace sorvanta {

// The program's ticker: its timers are Qt timers on the event loop of the thread that makes
// them, its time the monotonic clock (steady_clock, which Qt's timers keep to as well). Every
// timer is precise: it fires once per interval, as the Ticker promises and a test's ticker
// does, never moved by up to 5 % to fall in with other wake-ups; resting timers cost nothing
// either way. One is made by the program's wiring (MainProgram, HeadlessLogger) and handed to
// everything that keeps time; it must outlive the timers it makes. Lives on the application's
// thread.
class QtTicker final : public Ticker {
  public:
    QtTicker();
    ~QtTicker() override;
    QtTicker(const QtTicker&) = delete;
    QtTicker& operator=(const QtTicker&) = delete;

    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override;
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }

    // The QTimers of the timers made and not yet gone are children of this object: what of the
    // ticker's could wake the program, for tests (wakers_of).
    [[nodiscard]] const QObject& timers() const { return timers_; }

  private:
    QObject timers_;
};

}  // namespace sorvanta
