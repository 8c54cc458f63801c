// SPDX-License-Identifier: GPL-3.0-or-later
// Line events over a real pseudo-terminal: hang-up, line errors, notices, sending.
#include <gtest/gtest.h>

#include <unistd.h>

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

// The instrument hangs up in the middle of a line.
TEST_F(Events, HangUpIsReportedOnceWithoutSpinning) {
    open();
    ASSERT_TRUE(instrument.write_all("ST,+00"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 6; }, kPatienceMs));
    instrument.hang_up();

    ASSERT_TRUE(QTest::qWaitFor([&] { return saw(LineEvent::kHangUp); }, kPatienceMs));
    EXPECT_FALSE(port.is_open());

    // Nothing of the port's is left to wake the program: no notifier, no timer.
    deliver_posted_events();
    const Wakers left = wakers_of(port, ticker);
    EXPECT_EQ(left.notifiers, 0);
    EXPECT_TRUE(left.timers.empty());
    EXPECT_EQ(count_of(LineEvent::kHangUp), 1);

    // What had arrived stays readable; after it, nothing is waiting.
    EXPECT_EQ(port.waiting(), 6U);
    EXPECT_EQ(port.read(0).bytes, "ST,+00");
    EXPECT_EQ(port.waiting(), 0U);
    EXPECT_EQ(port.write("x").number, 5);
    deliver_posted_events();
    EXPECT_EQ(count_of(LineEvent::kHangUp), 1);
}

// Found by polling, outside event processing: the event still comes once, from the event loop.
TEST_F(Events, HangUpFoundByPollingIsReportedOnce) {
    open();
    instrument.hang_up();
    EXPECT_EQ(port.waiting(), 0U);
    EXPECT_FALSE(port.is_open());
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saw(LineEvent::kHangUp); }, kPatienceMs));
    EXPECT_EQ(port.waiting(), 0U);
    deliver_posted_events();
    EXPECT_EQ(count_of(LineEvent::kHangUp), 1);
}

// STOP and START after a hang-up: a new line under the same COM number opens again.
TEST_F(Events, PortOpensAgainAfterHangUp) {
    open();
    instrument.hang_up();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saw(LineEvent::kHangUp); }, kPatienceMs));
    port.close();
    instrument.remove_alias();

    PtyInstrument replugged;
    ASSERT_TRUE(replugged.make_alias(port_alias_path(1)));
    open();
    ASSERT_TRUE(replugged.write_all("back"));
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.read(0).bytes;
            return received.size() >= 4;
        },
        kPatienceMs));
    EXPECT_EQ(received, "back");
}

// Line errors come from the kernel's counters; a pseudo-terminal has none, so the test
// stands in for them. Each rise tells its line event once.
TEST_F(Events, EachCounterRiseTellsItsLineEvent) {
    LineCounters counters;
    int readings = 0;
    port.set_line_counter_source([&counters, &readings](int) {
        ++readings;
        return counters;
    });
    open();

    struct Case {
        std::uint32_t LineCounters::*counter;
        LineEvent event;
        int code;  // as the label's codes number it
    };
    const Case cases[] = {
        {&LineCounters::brk, LineEvent::kBreak, 1001},
        {&LineCounters::frame, LineEvent::kFrame, 1004},
        {&LineCounters::overrun, LineEvent::kOverrun, 1006},
        {&LineCounters::buf_overrun, LineEvent::kRxOver, 1008},
        {&LineCounters::parity, LineEvent::kRxParity, 1009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        events.clear();
        counters.*c.counter += 3;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, kPatienceMs));
        EXPECT_EQ(events, std::vector<LineEvent>{c.event});
        EXPECT_EQ(static_cast<int>(c.event), c.code);
    }

    // Counters standing still raise nothing, however often they are read.
    events.clear();
    const int read_before = readings;
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings >= read_before + 2; }, kPatienceMs));
    deliver_posted_events();
    EXPECT_TRUE(events.empty());
}

TEST_F(Events, ReadableNoticeTakesNothingAway) {
    open();
    ASSERT_TRUE(instrument.write_all("12.5 g\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readable > 0; }, kPatienceMs));
    EXPECT_EQ(port.waiting(), 8U);
    EXPECT_TRUE(events.empty());
}

// Bytes found by a read outside event processing are told too, but from the event loop, never
// from inside the call.
TEST_F(Events, BytesFoundByAReadAreToldFromTheEventLoop) {
    open();
    ASSERT_TRUE(instrument.write_all("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 3; }, kPatienceMs));
    deliver_posted_events();
    const int told = readable;
    EXPECT_GT(told, 0);
    ASSERT_TRUE(instrument.write_all("d"));
    (void)port.read(0);
    std::size_t more = 0;
    for (int i = 0; i < 1000 && more == 0; ++i) {
        ::usleep(1000);
        more = port.waiting();
    }
    ASSERT_EQ(more, 1U);
    EXPECT_EQ(readable, told);
    deliver_posted_events();
    EXPECT_EQ(readable, told + 1);
}

// A listener that stops listening is told nothing more.
TEST_F(Events, NoListenerIsToldNothing) {
    open();
    port.set_listener(nullptr);
    ASSERT_TRUE(instrument.write_all("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 3; }, kPatienceMs));
    instrument.hang_up();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.is_open(); }, kPatienceMs));
    deliver_posted_events();
    EXPECT_EQ(readable, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(Events, OutputSendsTextUnchanged) {
    open();
    std::string text;
    for (int i = 0; i < 256; ++i) {
        text.push_back(static_cast<char>(255 - i));
    }
    ASSERT_EQ(port.write(text.substr(0, 200)).number, 0);
    ASSERT_EQ(port.write(text.substr(200)).number, 0);
    EXPECT_EQ(instrument.read_at_least(256, std::chrono::seconds(20)), text);
}

TEST_F(Events, TextThatDoesNotFitIsRefusedWith1010) {
    open();
    EXPECT_EQ(port.write(std::string(SerialPort::kOutBufferSize + 1, 'a')).number, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saw(LineEvent::kTxFull); }, kPatienceMs));
    EXPECT_EQ(static_cast<int>(LineEvent::kTxFull), 1010);
    ASSERT_EQ(port.write("Z").number, 0);
    // The first byte to reach the instrument is the marker sent after the refused text.
    EXPECT_EQ(instrument.read_at_least(1, std::chrono::seconds(20)), "Z");
    EXPECT_EQ(port.write(std::string(SerialPort::kOutBufferSize, 'b')).number, 0);
}

TEST_F(Events, ClosedPortSendsNothing) {
    EXPECT_EQ(port.write("ping").number, 5);
    open();
    ASSERT_EQ(port.write("").number, 0);
    ASSERT_EQ(port.write("ping").number, 0);
    EXPECT_EQ(instrument.read_at_least(4, std::chrono::seconds(20)), "ping");
}

// A quiet open line wakes the program only when bytes come: one notifier, no timer (a pseudo-
// terminal has no line counters to poll).
TEST_F(Events, IdleOpenPortWaitsOnlyForItsLine) {
    open();
    deliver_posted_events();
    const Wakers idle = wakers_of(port, ticker);
    EXPECT_EQ(idle.notifiers, 1);
    EXPECT_TRUE(idle.timers.empty());
}

}  // namespace
}  // namespace sorvanta::test
