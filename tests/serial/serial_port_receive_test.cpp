// SPDX-License-Identifier: GPL-3.0-or-later
// Receiving through the component over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "tests/serial/port_fixture.h"
#include "tests/support/waiting.h"
#include "tests/support/wakers.h"

namespace sorvanta::test {
namespace {

std::string all_byte_values() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

using Receive = PortFixture;

TEST_F(Receive, EveryByteValueArrivesUnchangedOnePerInput) {
    open();
    ASSERT_EQ(port.InputLen(1), 0);
    ASSERT_TRUE(instrument.write_all(all_byte_values()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 256; }, kPatienceMs));
    for (int i = 0; i < 256; ++i) {
        const std::string one = port.Input();
        ASSERT_EQ(one.size(), 1U) << "byte " << i;
        EXPECT_EQ(static_cast<unsigned char>(one[0]), i);
    }
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.Input(), "");
}

TEST_F(Receive, InputHandsOutAtMostInputLen) {
    open();
    ASSERT_TRUE(instrument.write_all("ABCDEFG"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 7; }, kPatienceMs));
    ASSERT_EQ(port.InputLen(3), 0);
    EXPECT_EQ(port.Input(), "ABC");
    EXPECT_EQ(port.InBufferCount(), 4);
    ASSERT_EQ(port.InputLen(0), 0);
    EXPECT_EQ(port.Input(), "DEFG");
    EXPECT_EQ(port.InputLen(-1), 22);
}

// A full buffer leaves the rest in the kernel: nothing is dropped, and the port does not spin
// on a line it cannot read from.
TEST_F(Receive, FullBufferKeepsTheRestInTheKernel) {
    open();
    std::string sent;
    for (int i = 0; i < 20000; ++i) {
        sent.push_back(static_cast<char>((i * 7 + i / 256) % 256));
    }
    // More than the buffer and the pseudo-terminal hold together: written as room appears.
    std::size_t written = 0;
    const auto write_more = [&] {
        written += instrument.write_some(std::string_view(sent).substr(written));
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            write_more();
            return port.InBufferCount() == 8192 && instrument.unread_by_program() > 0;
        },
        kPatienceMs));

    // Full, the port waits for room without spinning: no notifier, no timer of its own runs.
    deliver_posted_events();
    const Wakers full = wakers_of(port);
    EXPECT_EQ(full.notifiers, 0);
    EXPECT_TRUE(full.timers.empty());
    EXPECT_EQ(port.InBufferCount(), 8192);

    ASSERT_EQ(port.InputLen(0), 0);
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            write_more();
            received += port.Input();
            return received.size() >= sent.size();
        },
        kPatienceMs));
    EXPECT_TRUE(received == sent) << "the stream differs from what was sent";
}

// Setting the count to 0 empties our buffer and what the kernel still holds.
TEST_F(Receive, InBufferCountZeroDiscardsEverythingWaiting) {
    open();
    ASSERT_TRUE(instrument.write_all(std::string(10000, 'x')));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return port.InBufferCount() == 8192 && instrument.unread_by_program() > 0; },
        kPatienceMs));
    ASSERT_EQ(port.InBufferCount(0), 0);
    EXPECT_EQ(port.InBufferCount(), 0);

    ASSERT_TRUE(instrument.write_all("Z"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() > 0; }, kPatienceMs));
    ASSERT_EQ(port.InputLen(0), 0);
    EXPECT_EQ(port.Input(), "Z");
    EXPECT_EQ(port.InBufferCount(5), 22);
}

// A megabyte of every byte value, taken one byte at a time as the acquisition loop does,
// while the instrument keeps writing.
TEST_F(Receive, OneMegabyteStreamArrivesUnchanged) {
    open();
    ASSERT_EQ(port.InputLen(1), 0);
    constexpr std::size_t kSize = 1 << 20;
    std::string sent;
    sent.reserve(kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        sent.push_back(static_cast<char>((i * 131 + i / 4093) % 256));
    }
    std::string received;
    received.reserve(kSize);
    std::size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (received.size() < kSize && std::chrono::steady_clock::now() < deadline) {
        written += instrument.write_some(std::string_view(sent).substr(written));
        QCoreApplication::processEvents();
        while (port.InBufferCount() > 0) {
            received += port.Input();
        }
    }
    ASSERT_EQ(received.size(), kSize);
    EXPECT_TRUE(received == sent) << "the stream differs from what was sent";
}

TEST_F(Receive, ClosedPortHasNothingWaiting) {
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.Input(), "");
    open();
    ASSERT_TRUE(instrument.write_all("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 3; }, kPatienceMs));
    ASSERT_EQ(port.PortOpen(false), 0);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 0);
}

// Reopening after a close works (the line's exclusive flag is given back) and starts afresh.
TEST_F(Receive, ReopensAfterClose) {
    open();
    ASSERT_EQ(port.PortOpen(false), 0);
    open();
    ASSERT_EQ(port.InputLen(0), 0);
    ASSERT_TRUE(instrument.write_all("again"));
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.Input();
            return received.size() >= 5;
        },
        kPatienceMs));
    EXPECT_EQ(received, "again");
}

}  // namespace
}  // namespace sorvanta::test
