// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

#include "core/loop_timer.h"

namespace sorvanta {

// The acquisition loop's timer on the application's event loop.
class QtLoopTimer final : public LoopTimer {
  public:
    explicit QtLoopTimer(std::function<void()> on_tick, QObject* parent = nullptr) {
        timer_.setParent(parent);
        timer_.setObjectName(QStringLiteral("tick_timer"));
        // A 1 ms tick must not be rounded to the coarse timers' slack.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(on_tick));
    }
    QtLoopTimer(const QtLoopTimer&) = delete;
    QtLoopTimer& operator=(const QtLoopTimer&) = delete;
    ~QtLoopTimer() override { timer_.setParent(nullptr); }

    void start(std::chrono::milliseconds interval) override { timer_.start(interval); }
    void stop() override { timer_.stop(); }

    [[nodiscard]] bool active() const { return timer_.isActive(); }

  private:
    QTimer timer_;
};

}  // namespace sorvanta
