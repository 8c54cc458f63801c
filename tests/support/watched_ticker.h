// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/ticker.h"
#include "session/qt_ticker.h"

namespace sorvanta::test {

// The program's ticker, whose timers the test can look at: Qt's timers, each remembering the
// interval it runs at. What an object's timers are, when they come from a ticker instead of
// being its children.
class WatchedTicker final : public Ticker {
  public:
    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override {
        auto timer = std::make_unique<Watched>(ticker_.make_timer(std::move(on_tick)));
        made_.push_back(timer->state);
        return timer;
    }
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override {
        return ticker_.now();
    }

    // The intervals of the timers that run now, in the order they were made.
    [[nodiscard]] std::vector<std::chrono::milliseconds> running() const {
        std::vector<std::chrono::milliseconds> intervals;
        for (const auto& state : made_) {
            if (state->timer != nullptr && state->timer->active()) {
                intervals.push_back(state->interval);
            }
        }
        return intervals;
    }

  private:
    struct State {
        Timer* timer = nullptr;  // null once the timer is gone
        std::chrono::milliseconds interval{0};
    };
    class Watched final : public Timer {
      public:
        explicit Watched(std::unique_ptr<Timer> timer)
            : timer_(std::move(timer)), state(std::make_shared<State>()) {
            state->timer = timer_.get();
        }
        ~Watched() override { state->timer = nullptr; }
        Watched(const Watched&) = delete;
        Watched& operator=(const Watched&) = delete;

        void start(std::chrono::milliseconds interval) override {
            state->interval = interval;
            timer_->start(interval);
        }
        void stop() override { timer_->stop(); }
        [[nodiscard]] bool active() const override { return timer_->active(); }

      private:
        std::unique_ptr<Timer> timer_;

      public:
        std::shared_ptr<State> state;
    };

    QtTicker ticker_;
    std::vector<std::shared_ptr<State>> made_;
};

}  // namespace sorvanta::test
