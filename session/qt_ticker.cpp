// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/qt_ticker.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace sorvanta {

namespace {

// Makes timers as QTimers that are children of the ticker's one QObject. Each QTimer can be
// deleted from two sides, by its QtTimer or by the ticker's end, and the QPointer turns null when
// it goes, so neither deletes it twice.
class QtTimer final : public Timer {
  public:
    QtTimer(QObject& parent, std::function<void()> on_tick) {
        auto* timer = new QTimer(&parent);
        timer->setTimerType(Qt::PreciseTimer);
        // The timer is its own context object, so the connection ends with it.
        QObject::connect(timer, &QTimer::timeout, timer, std::move(on_tick));
        timer_ = timer;
    }
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;
    // A timer that outlived its ticker has nothing left to delete.
    ~QtTimer() override { delete timer_.data(); }

    void start(std::chrono::milliseconds interval) override {
        // Once the ticker is gone, start and stop do nothing.
        if (timer_ != nullptr) {
            timer_->start(interval);
        }
    }
    void stop() override {
        if (timer_ != nullptr) {
            timer_->stop();
        }
    }
    [[nodiscard]] bool active() const override { return timer_ != nullptr && timer_->isActive(); }

  private:
    QPointer<QTimer> timer_;
};

}  // namespace

QtTicker::QtTicker() {
    timers_.setObjectName(QStringLiteral("ticker"));
}

QtTicker::~QtTicker() = default;

std::unique_ptr<Timer> QtTicker::make_timer(std::function<void()> on_tick) {
    return std::make_unique<QtTimer>(timers_, std::move(on_tick));
}

}  // namespace sorvanta
