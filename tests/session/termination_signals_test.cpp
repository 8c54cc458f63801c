// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <array>
#include <cerrno>
#include <vector>

#include "session/termination_signals.h"
#include "tests/support/case_name.h"
#include "tests/support/waiting.h"

namespace sorvanta {
namespace {

// What the callback was given, and whether it always ran on the application's thread.
struct Received {
    std::vector<int> signals_taken;
    // Can only drop from true to false: one call on another thread keeps it false for good.
    bool on_the_loops_thread = true;

    TerminationSignals::Callback callback() {
        // Captures this, so a Received must outlive the TerminationSignals that calls it; the
        // tests declare it first.
        return [this](int signal) {
            signals_taken.push_back(signal);
            on_the_loops_thread = on_the_loops_thread && QThread::currentThread() == qApp->thread();
        };
    }
    [[nodiscard]] bool wait_for(std::size_t count) {
        // qWaitFor runs the event loop, which delivers the callbacks; a blocking wait would not.
        // More signals than count also pass, so the tests compare the list afterwards.
        return QTest::qWaitFor([&] { return signals_taken.size() >= count; }, test::kPatienceMs);
    }
};

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminationSignal : public testing::TestWithParam<SignalCase> {};

// Sent to the process, as a shutdown or a logout sends it: any of its threads may take it.
TEST_P(TerminationSignal, SentToTheProcessReachesTheCallbackOnTheEventLoop) {
    Received received;
    const TerminationSignals termination(received.callback());
    // Checked before sending: with no handler in place the signal's default action would end the
    // test program.
    ASSERT_EQ(termination.failure(), 0);

    ASSERT_EQ(::kill(::getpid(), GetParam().signal), 0);
    ASSERT_TRUE(received.wait_for(1));
    // Another turn of the loop lets a second delivery of the same signal show before the list is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.signals_taken, std::vector<int>{GetParam().signal});
    EXPECT_TRUE(received.on_the_loops_thread);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal,
                         testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                         SignalCase{"Hup", SIGHUP}),
                         test::case_name<SignalCase>);

// raise() runs the handler before it returns: nothing of the callback runs in there, and errno
// is as it was.
TEST(TerminationSignals, HandlerOnlyNotesTheSignalForTheEventLoop) {
    Received received;
    const TerminationSignals termination(received.callback());
    ASSERT_EQ(termination.failure(), 0);

    // A successful raise() does not set EDOM, so finding it afterwards shows that the handler left
    // errno as it was.
    errno = EDOM;
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_EQ(errno, EDOM);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    // The event loop has not run since the signals were raised, so nothing may have arrived yet.
    EXPECT_TRUE(received.signals_taken.empty());

    ASSERT_TRUE(received.wait_for(3));
    // In the order raised, not by number: SIGHUP is 1, SIGTERM 15 and SIGINT 2.
    EXPECT_EQ(received.signals_taken, (std::vector<int>{SIGHUP, SIGTERM, SIGINT}));
    EXPECT_TRUE(received.on_the_loops_thread);
}

// A handler of the test's own, to see which one a signal meets.
volatile sig_atomic_t earlier_handler_ran = 0;
void earlier_handler(int) {
    earlier_handler_ran = earlier_handler_ran + 1;
}

// The test's own handlers for the three signals while it runs; the ones before come back after.
class EarlierHandlers {
  public:
    // Keeps each replaced action at its signal's index, where the destructor finds it. The counter
    // is shared between tests, so it starts again at zero here.
    EarlierHandlers() {
        struct sigaction action {};
        action.sa_handler = earlier_handler;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < TerminationSignals::kSignals.size(); ++i) {
            ::sigaction(TerminationSignals::kSignals[i], &action, &before_[i]);
        }
        earlier_handler_ran = 0;
    }
    ~EarlierHandlers() {
        for (std::size_t i = 0; i < TerminationSignals::kSignals.size(); ++i) {
            ::sigaction(TerminationSignals::kSignals[i], &before_[i], nullptr);
        }
    }
    EarlierHandlers(const EarlierHandlers&) = delete;
    EarlierHandlers& operator=(const EarlierHandlers&) = delete;

  private:
    std::array<struct sigaction, TerminationSignals::kSignals.size()> before_{};
};

TEST(TerminationSignals, DestroyedPutsBackTheHandlersItReplaced) {
    // Declared before the TerminationSignals, so that the handler it replaces and must restore is
    // the counting one.
    const EarlierHandlers earlier;
    Received received;
    {
        const TerminationSignals termination(received.callback());
        ASSERT_EQ(termination.failure(), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_EQ(earlier_handler_ran, 0);
        ASSERT_TRUE(received.wait_for(1));
    }
    // The holder is gone, so each of the three signals now meets the counting handler, which takes
    // the count from 0 to 3; the callback's list stays at one SIGTERM.
    for (const int signal : TerminationSignals::kSignals) {
        ASSERT_EQ(::raise(signal), 0);
    }
    EXPECT_EQ(earlier_handler_ran, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.signals_taken, std::vector<int>{SIGTERM});
}

TEST(TerminationSignals, SecondHolderIsRefusedAndTheFirstKeepsTheSignals) {
    const EarlierHandlers earlier;
    Received first;
    Received second;
    const TerminationSignals holder(first.callback());
    ASSERT_EQ(holder.failure(), 0);
    {
        // Destroyed before the next signal is raised: the end of a refused object must not take
        // away the first one's handlers.
        const TerminationSignals refused(second.callback());
        EXPECT_EQ(refused.failure(), EBUSY);
    }
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(first.wait_for(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(first.signals_taken, std::vector<int>{SIGINT});
    EXPECT_TRUE(second.signals_taken.empty());
    EXPECT_EQ(earlier_handler_ran, 0);
}

}  // namespace
}  // namespace sorvanta
