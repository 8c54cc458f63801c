// SPDX-License-Identifier: GPL-3.0-or-later
// Port events over a real pseudo-terminal: hang-up, line errors, notifications, sending.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <string>

#include "serial/port_names.h"
#include "tests/serial/port_fixture.h"
#include "tests/support/waiting.h"
#include "tests/support/wakers.h"

namespace sorvanta::test {
namespace {

using Events = PortFixture;

bool has(const std::vector<int>& events, int code) {
    return std::find(events.begin(), events.end(), code) != events.end();
}

// The instrument hangs up in the middle of a line.
TEST_F(Events, HangUpIsReportedOnceWithoutSpinning) {
    open();
    ASSERT_TRUE(instrument.write_all("ST,+00"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 6; }, kPatienceMs));
    instrument.hang_up();

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return has(events, comm_event::kEvDisconnect); }, kPatienceMs));
    EXPECT_FALSE(port.PortOpen());

    // Nothing of the port's is left to wake the program: no notifier, no timer.
    deliver_posted_events();
    const Wakers left = wakers_of(port);
    EXPECT_EQ(left.notifiers, 0);
    EXPECT_TRUE(left.timers.empty());
    EXPECT_EQ(count_of(comm_event::kEvDisconnect), 1);

    // What had arrived stays readable; after it, nothing is waiting.
    ASSERT_EQ(port.InputLen(0), 0);
    EXPECT_EQ(port.InBufferCount(), 6);
    EXPECT_EQ(port.Input(), "ST,+00");
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.Output("x"), 5);
    deliver_posted_events();
    EXPECT_EQ(count_of(comm_event::kEvDisconnect), 1);
}

// Found by polling, outside event processing: the event still comes once, from the event loop.
TEST_F(Events, HangUpFoundByPollingIsReportedOnce) {
    open();
    instrument.hang_up();
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return has(events, comm_event::kEvDisconnect); }, kPatienceMs));
    EXPECT_EQ(port.InBufferCount(), 0);
    deliver_posted_events();
    EXPECT_EQ(count_of(comm_event::kEvDisconnect), 1);
}

// STOP and START after a hang-up: a new line under the same COM number opens again.
TEST_F(Events, PortOpensAgainAfterHangUp) {
    open();
    instrument.hang_up();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return has(events, comm_event::kEvDisconnect); }, kPatienceMs));
    ASSERT_EQ(port.PortOpen(false), 0);
    instrument.remove_alias();

    PtyInstrument replugged;
    ASSERT_TRUE(replugged.make_alias(port_alias_path(1)));
    open();
    ASSERT_TRUE(replugged.write_all("back"));
    ASSERT_EQ(port.InputLen(0), 0);
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.Input();
            return received.size() >= 4;
        },
        kPatienceMs));
    EXPECT_EQ(received, "back");
}

// Line errors come from the kernel's counters; a pseudo-terminal has none, so the test
// stands in for them. Each rise raises its code once.
TEST_F(Events, EachCounterRiseRaisesItsCode) {
    LineCounters counters;
    int readings = 0;
    port.set_line_counter_source([&counters, &readings](int) {
        ++readings;
        return counters;
    });
    open();

    struct Case {
        std::uint32_t LineCounters::*counter;
        int code;
    };
    const Case cases[] = {
        {&LineCounters::brk, comm_event::kBreak},
        {&LineCounters::frame, comm_event::kFrame},
        {&LineCounters::overrun, comm_event::kOverrun},
        {&LineCounters::buf_overrun, comm_event::kRxOver},
        {&LineCounters::parity, comm_event::kRxParity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        events.clear();
        counters.*c.counter += 3;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, kPatienceMs));
        EXPECT_EQ(events, std::vector<int>{c.code});
    }

    // Counters standing still raise nothing, however often they are read.
    events.clear();
    const int read_before = readings;
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings >= read_before + 2; }, kPatienceMs));
    deliver_posted_events();
    EXPECT_TRUE(events.empty());
}

TEST_F(Events, ReceiveNotificationTakesNothingAway) {
    ASSERT_EQ(port.RThreshold(1), 0);
    open();
    ASSERT_TRUE(instrument.write_all("12.5 g\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(events, comm_event::kEvReceive); }, kPatienceMs));
    EXPECT_EQ(port.InBufferCount(), 8);
}

TEST_F(Events, NoReceiveNotificationWithoutThreshold) {
    open();
    ASSERT_TRUE(instrument.write_all("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 3; }, kPatienceMs));
    deliver_posted_events();
    EXPECT_FALSE(has(events, comm_event::kEvReceive));
}

TEST_F(Events, OutputSendsTextUnchanged) {
    open();
    std::string text;
    for (int i = 0; i < 256; ++i) {
        text.push_back(static_cast<char>(255 - i));
    }
    ASSERT_EQ(port.Output(text.substr(0, 200)), 0);
    ASSERT_EQ(port.Output(text.substr(200)), 0);
    EXPECT_EQ(instrument.read_at_least(256, std::chrono::seconds(20)), text);
}

TEST_F(Events, TextThatDoesNotFitIsRefusedWith1010) {
    open();
    EXPECT_NE(port.Output(std::string(SerialPort::kOutBufferSize + 1, 'a')), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(events, comm_event::kTxFull); }, kPatienceMs));
    ASSERT_EQ(port.Output("Z"), 0);
    // The first byte to reach the instrument is the marker sent after the refused text.
    EXPECT_EQ(instrument.read_at_least(1, std::chrono::seconds(20)), "Z");
    EXPECT_EQ(port.Output(std::string(SerialPort::kOutBufferSize, 'b')), 0);
}

TEST_F(Events, SendNotificationWhenTheSendBufferDrains) {
    ASSERT_EQ(port.SThreshold(1), 0);
    open();
    ASSERT_EQ(port.Output("ping"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(events, comm_event::kEvSend); }, kPatienceMs));
    EXPECT_EQ(instrument.read_at_least(4, std::chrono::seconds(20)), "ping");
}

// A quiet open line wakes the program only when bytes come: one notifier, no timer (a pseudo-
// terminal has no line counters to poll).
TEST_F(Events, IdleOpenPortWaitsOnlyForItsLine) {
    open();
    deliver_posted_events();
    const Wakers idle = wakers_of(port);
    EXPECT_EQ(idle.notifiers, 1);
    EXPECT_TRUE(idle.timers.empty());
}

}  // namespace
}  // namespace sorvanta::test
