// SPDX-License-Identifier: GPL-3.0-or-later
// The program's ticker on Qt's event loop and the tests' ticker moved on by hand keep the same
// promise: a timer runs its handler once per interval while it runs, from the event loop.
#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "session/qt_ticker.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/waiting.h"
#include "tests/support/wakers.h"

namespace sorvanta {
namespace {

using std::chrono::milliseconds;

TEST(QtTicker, TimersRunOnTheEventLoopWhileTheyRun) {
    QtTicker ticker;
    int ticks = 0;
    const std::unique_ptr<Timer> timer = ticker.make_timer([&] { ++ticks; });
    EXPECT_FALSE(timer->active());
    // A timer made but not started must not wake the event loop.
    EXPECT_TRUE(test::wakers_of(ticker.timers()).timers.empty());

    // Taken before the start, so that the first interval counts too: three ticks of 5 ms need at
    // least 15 ms.
    const auto began = ticker.now();
    timer->start(milliseconds(5));
    EXPECT_TRUE(timer->active());
    EXPECT_EQ(test::wakers_of(ticker.timers()).timers, std::vector<milliseconds>{milliseconds(5)});
    EXPECT_EQ(ticks, 0);  // not before the event loop runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, test::kPatienceMs));
    EXPECT_GE(ticker.now() - began, milliseconds(15));

    timer->stop();
    EXPECT_FALSE(timer->active());
    // Read after the stop, because the wait above ends at three ticks or more. The 20 ms that
    // follow would have room for several further ticks.
    const int stopped_at = ticks;
    QTest::qWait(20);
    EXPECT_EQ(ticks, stopped_at);
    EXPECT_TRUE(test::wakers_of(ticker.timers()).timers.empty());
}

TEST(QtTicker, AnIntervalOfZeroRunsOnceThePendingEventsAreHandled) {
    QtTicker ticker;
    int ticks = 0;
    // Declared apart from its making, so that the handler can hold a reference to the timer it
    // stops.
    std::unique_ptr<Timer> timer;
    timer = ticker.make_timer([&] {
        ++ticks;
        timer->stop();
    });
    timer->start(milliseconds(0));
    EXPECT_EQ(ticks, 0);
    test::deliver_posted_events();
    EXPECT_EQ(ticks, 1);
}

TEST(QtTicker, ATimerGoneLeavesNothingOfItsOwn) {
    QtTicker ticker;
    std::unique_ptr<Timer> timer = ticker.make_timer([] {});
    timer->start(milliseconds(1000));
    // Each timer keeps one child under the ticker's object; it must go with the timer even when
    // that is destroyed while running.
    EXPECT_EQ(ticker.timers().children().size(), 1);
    timer.reset();
    EXPECT_TRUE(ticker.timers().children().isEmpty());
}

TEST(ManualTicker, TimeStandsUntilMovedOnAndTimersRunInTheOrderTheyFallDue) {
    test::ManualTicker ticker;
    std::vector<std::string> runs;
    // Makes a handler that notes its timer's name and the moment it ran. The name is copied into
    // the handler, as the parameter is gone once this call returns; the list and the ticker are
    // held by reference. The manual clock starts at one hour, which is taken off, so a run 10 ms
    // after the start reads "fast@10".
    const auto at = [&](const std::string& name) {
        return [&, name] {
            runs.push_back(
                name + "@" +
                std::to_string((ticker.now().time_since_epoch() - std::chrono::hours(1)) /
                               milliseconds(1)));
        };
    };
    const std::unique_ptr<Timer> slow = ticker.make_timer(at("slow"));
    const std::unique_ptr<Timer> fast = ticker.make_timer(at("fast"));
    const std::unique_ptr<Timer> same = ticker.make_timer(at("same"));
    slow->start(milliseconds(30));
    fast->start(milliseconds(10));
    same->start(milliseconds(30));  // due with `slow`, started after it
    EXPECT_EQ(ticker.next_due(), ticker.now() + milliseconds(10));
    EXPECT_EQ(ticker.running(),
              (std::vector<milliseconds>{milliseconds(30), milliseconds(10), milliseconds(30)}));

    ticker.advance(milliseconds(9));
    EXPECT_TRUE(runs.empty());
    // From 9 to 35 in one step: each run inside the step sees the clock at its own due time, not
    // at the step's end.
    ticker.advance(milliseconds(26));
    // At 30 `fast`, which ran at 20, counts as started after the two started at 0.
    EXPECT_EQ(runs,
              (std::vector<std::string>{"fast@10", "fast@20", "slow@30", "same@30", "fast@30"}));
    // The clock ends at the moment asked for, 35, not at the last run, 30.
    EXPECT_EQ(ticker.now().time_since_epoch(), std::chrono::hours(1) + milliseconds(35));

    runs.clear();
    fast->stop();
    // With `fast` stopped, which would have been due at 40, the next moment is 30 + 30 = 60. Both
    // timers due then run in the one call.
    EXPECT_TRUE(ticker.advance_to_next());
    EXPECT_EQ(runs, (std::vector<std::string>{"slow@60", "same@60"}));
    slow->stop();
    same->stop();
    EXPECT_FALSE(ticker.advance_to_next());
    EXPECT_TRUE(ticker.running().empty());
    // Stopped timers still count here, unlike in running(): the count falls only when a timer is
    // destroyed.
    EXPECT_EQ(ticker.timers(), 3u);
}

TEST(ManualTicker, AHandlerMayRestartStopOrDestroyTimers) {
    test::ManualTicker ticker;
    int once = 0;
    std::unique_ptr<Timer> single;
    single = ticker.make_timer([&] {
        ++once;
        single->stop();  // a single shot
    });
    int restarted = 0;
    std::unique_ptr<Timer> slower;
    slower = ticker.make_timer([&] {
        ++restarted;
        slower->start(milliseconds(100));  // counts from the handler's moment
    });
    int gone = 0;
    std::unique_ptr<Timer> self;
    self = ticker.make_timer([&] {
        ++gone;
        // Destroys the timer whose handler is still running, so the ticker may not touch that
        // timer once the handler returns.
        self.reset();
    });
    single->start(milliseconds(5));
    slower->start(milliseconds(10));
    self->start(milliseconds(1));
    // The restart replaces the interval of 10 by 100, so the next run of `slower` would be at 310,
    // past the end of this step.
    ticker.advance(milliseconds(250));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(restarted, 3);  // at 10, 110 and 210
    EXPECT_EQ(gone, 1);
    // The stopped single shot and `slower` remain; the third timer destroyed itself.
    EXPECT_EQ(ticker.timers(), 2u);
}

TEST(ManualTicker, AnIntervalOfZeroRunsUntilItRestsAndOneThatNeverDoesIsCaught) {
    test::ManualTicker ticker;
    int turns = 0;
    std::unique_ptr<Timer> burst;
    burst = ticker.make_timer([&] {
        if (++turns == 5) {
            burst->stop();
        }
    });
    burst->start(milliseconds(0));
    // A step of no length still runs what is due now, again and again until nothing is: five turns
    // at one moment, the fifth stopping the timer.
    ticker.advance(milliseconds(0));
    EXPECT_EQ(turns, 5);

    const std::unique_ptr<Timer> spinning = ticker.make_timer([] {});
    spinning->start(milliseconds(0));
    // This timer is due again at once after each run, so the clock could never get to the next
    // millisecond. The ticker throws instead of looping without end.
    EXPECT_THROW(ticker.advance(milliseconds(1)), std::logic_error);
}

TEST(ManualTicker, TimersOutlivingTheirTickerNoLongerRun) {
    std::unique_ptr<Timer> timer;
    {
        // The inner scope ends the ticker while its timer is still running. The timer must then
        // count as stopped, and a later start must leave it so, as there is no clock left to run
        // it.
        test::ManualTicker ticker;
        timer = ticker.make_timer([] {});
        timer->start(milliseconds(10));
    }
    EXPECT_FALSE(timer->active());
    timer->start(milliseconds(10));
    EXPECT_FALSE(timer->active());
}

}  // namespace
}  // namespace sorvanta
