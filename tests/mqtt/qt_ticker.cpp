// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mqtt/qt_ticker.h"

#include <algorithm>
#include <optional>

namespace sorvanta::test {

namespace {

// Supplies two kinds of timer behind the same Timer interface: one fires from Qt's event loop, the
// other only while ManualTicker::advance() runs. A manual timer enters itself in its ticker's list
// when made and takes itself out when destroyed, so the ticker must outlive its timers. Starting
// or stopping one only sets or clears its due time, which advance() then compares with the
// ticker's own clock.
class QtTimer final : public Timer {
  public:
    explicit QtTimer(std::function<void()> on_tick) {
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(on_tick)] { tick(); });
    }
    void start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void stop() override { timer_.stop(); }
    [[nodiscard]] bool active() const override { return timer_.isActive(); }

  private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<Timer> QtTicker::make_timer(std::function<void()> on_tick) {
    return std::make_unique<QtTimer>(std::move(on_tick));
}

class ManualTicker::Manual final : public Timer {
  public:
    Manual(ManualTicker& ticker, std::function<void()> on_tick)
        : ticker_(ticker), on_tick_(std::move(on_tick)) {
        ticker_.timers_.push_back(this);
    }
    ~Manual() override {
        auto& timers = ticker_.timers_;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
    void start(std::chrono::milliseconds interval) override {
        interval_ = interval;
        due_ = ticker_.now_ + interval;
    }
    void stop() override { due_.reset(); }
    [[nodiscard]] bool active() const override { return due_.has_value(); }

    ManualTicker& ticker_;
    std::function<void()> on_tick_;
    std::chrono::milliseconds interval_{0};
    std::optional<std::chrono::steady_clock::time_point> due_;
};

std::unique_ptr<Timer> ManualTicker::make_timer(std::function<void()> on_tick) {
    return std::make_unique<Manual>(*this, std::move(on_tick));
}

// Timers of 30 ms and 50 ms started together and advanced by 100 ms tick at 30, 50, 60, 90 and
// 100.
void ManualTicker::advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    for (;;) {
        Manual* next = nullptr;
        for (Manual* timer : timers_) {
            if (timer->due_ && *timer->due_ <= until &&
                (next == nullptr || *timer->due_ < *next->due_)) {
                next = timer;
            }
        }
        if (next == nullptr) {
            break;
        }
        now_ = std::max(now_, *next->due_);
        // A repeating timer: due again one interval on (at least a millisecond, so that a
        // zero-interval timer runs once per advance step instead of for ever).
        next->due_ = now_ + std::max(next->interval_, std::chrono::milliseconds(1));
        // Called after the new due time is set, so a stop() or start() in the handler has the last
        // word. The list is searched afresh on the next pass, so timers the handler makes are seen
        // too.
        next->on_tick_();
    }
    now_ = until;
}

}  // namespace sorvanta::test
