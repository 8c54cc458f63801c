// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/qt_ticker.h"

#include <QTimer>

#include <utility>

namespace sorvanta {

namespace {

// Puts QTimer behind the Timer interface, so a started timer repeats until stop() or its
// destruction.
class QtTimer final : public Timer {
  public:
    explicit QtTimer(std::function<void()> on_tick) {
        // With timer_ as the context object too, the connection ends with it, and no tick reaches
        // the callback afterwards.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(on_tick));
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

}  // namespace sorvanta
