// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/ticker.h"

namespace sorvanta::test {

// A ticker whose time moves only when the test says: advance() runs every timer that falls
// due on the way, in order of their due times, as often as each falls due.
class ManualTicker final : public Ticker {
  public:
    using Clock = std::chrono::steady_clock;

    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override {
        auto timer = std::make_unique<ManualTimer>(*this, std::move(on_tick));
        timers_.push_back(timer.get());
        return timer;
    }
    [[nodiscard]] Clock::time_point now() const override { return now_; }

    void advance(std::chrono::milliseconds by) {
        const Clock::time_point until = now_ + by;
        for (;;) {
            ManualTimer* next = nullptr;
            for (ManualTimer* t : timers_) {
                if (t->running_ && t->due_ <= until && (next == nullptr || t->due_ < next->due_)) {
                    next = t;
                }
            }
            if (next == nullptr) {
                break;
            }
            now_ = next->due_;
            next->due_ = now_ + next->interval_;
            next->on_tick_();
        }
        now_ = until;
    }

  private:
    class ManualTimer final : public Timer {
      public:
        ManualTimer(ManualTicker& ticker, std::function<void()> on_tick)
            : ticker_(ticker), on_tick_(std::move(on_tick)) {}
        ~ManualTimer() override {
            auto& timers = ticker_.timers_;
            timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
        }
        void start(std::chrono::milliseconds interval) override {
            // An interval of 0 would fall due for ever within one advance.
            interval_ = std::max(interval, std::chrono::milliseconds(1));
            due_ = ticker_.now_ + interval_;
            running_ = true;
        }
        void stop() override { running_ = false; }
        [[nodiscard]] bool active() const override { return running_; }

      private:
        friend class ManualTicker;
        ManualTicker& ticker_;
        std::function<void()> on_tick_;
        std::chrono::milliseconds interval_{1};
        Clock::time_point due_{};
        bool running_ = false;
    };

    Clock::time_point now_{};
    std::vector<ManualTimer*> timers_;
};

}  // namespace sorvanta::test
