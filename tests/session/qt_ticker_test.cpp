// SPDX-License-Identifier: GPL-3.0-or-later
// The ticker on Qt's event loop that the port's timers come from.
#include "session/qt_ticker.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>

#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

using namespace std::chrono_literals;

// Checks on Qt's real event loop that a timer ticks only between start() and stop(), and that
// now() reads the steady clock; the ticks arrive while the QTest waits run the loop.
TEST(QtTicker, ATimerTicksWhileItRunsAndNotAfter) {
    QtTicker ticker;
    int ticks = 0;
    const auto timer = ticker.make_timer([&ticks] { ++ticks; });
    EXPECT_FALSE(timer->active());
    timer->start(1ms);
    EXPECT_TRUE(timer->active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, kPatienceMs));
    timer->stop();
    EXPECT_FALSE(timer->active());
    const int stopped_at = ticks;
    // Twenty times the timer's interval, so a timer still running would show.
    QTest::qWait(20);
    EXPECT_EQ(ticks, stopped_at);
}

TEST(QtTicker, TellsTheSteadyClock) {
    QtTicker ticker;
    const auto before = std::chrono::steady_clock::now();
    const auto now = ticker.now();
    // Two direct readings bracket the ticker's, so no tolerance is needed.
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::chrono::steady_clock::now());
}

}  // namespace
}  // namespace sorvanta::test
