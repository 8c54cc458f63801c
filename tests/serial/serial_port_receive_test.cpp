// SPDX-License-Identifier: GPL-3.0-or-later
// Receiving through the port over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdint>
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

TEST_F(Receive, EveryByteValueArrivesUnchangedOnePerRead) {
    open();
    ASSERT_TRUE(instrument.write_all(all_byte_values()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 256; }, kPatienceMs));
    for (int i = 0; i < 256; ++i) {
        const std::string one = port.read(1).bytes;
        ASSERT_EQ(one.size(), 1U) << "byte " << i;
        EXPECT_EQ(static_cast<unsigned char>(one[0]), i);
    }
    EXPECT_EQ(port.waiting(), 0U);
    EXPECT_EQ(port.read(1).bytes, "");
}

TEST_F(Receive, ReadHandsOutAtMostWhatItIsAsked) {
    open();
    ASSERT_TRUE(instrument.write_all("ABCDEFG"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 7; }, kPatienceMs));
    EXPECT_EQ(port.read(3).bytes, "ABC");
    EXPECT_EQ(port.waiting(), 4U);
    EXPECT_EQ(port.read(0).bytes, "DEFG");
    EXPECT_EQ(port.read(0).bytes, "");
}

// Bytes are stamped with the port's clock when they reach it, not when they are read: each
// take from the line with its own time, kept until its last byte is read.
TEST_F(Receive, BytesCarryTheTimeTheyArrived) {
    open();
    clock.set(may25(10, 0, 1));
    ASSERT_TRUE(instrument.write_all("AB"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 2; }, kPatienceMs));
    clock.set(may25(10, 0, 2));
    ASSERT_TRUE(instrument.write_all("CD"));
    // Taken from the line by the notifier, while AB still waits.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return port.waiting() == 4;
        },
        kPatienceMs));
    clock.set(may25(10, 0, 3));

    const Received a = port.read(1);
    EXPECT_EQ(a.bytes, "A");
    EXPECT_EQ(a.arrived, may25(10, 0, 1));
    // A read that spans two takes carries the time of its first byte.
    const Received bc = port.read(2);
    EXPECT_EQ(bc.bytes, "BC");
    EXPECT_EQ(bc.arrived, may25(10, 0, 1));
    const Received d = port.read(0);
    EXPECT_EQ(d.bytes, "D");
    EXPECT_EQ(d.arrived, may25(10, 0, 2));
}

// Bytes taken from the line in more takes than the port keeps times for: the newest share the
// time of the last one kept, and none is lost.
TEST_F(Receive, TakesPastTheStampsKeptShareTheLastTime) {
    open();
    std::string sent;
    for (std::size_t i = 0; i < SerialPort::kArrivalStamps + 3; ++i) {
        clock.set(
            may25(10, static_cast<std::uint16_t>(i / 60), static_cast<std::uint16_t>(i % 60)));
        const std::string byte(1, static_cast<char>('a' + i % 26));
        sent += byte;
        ASSERT_TRUE(instrument.write_all(byte));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return port.waiting() == i + 1;
            },
            kPatienceMs));
    }
    std::string received;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Received one = port.read(1);
        received += one.bytes;
        const std::size_t kept = std::min(i, SerialPort::kArrivalStamps - 1);
        EXPECT_EQ(one.arrived, may25(10, static_cast<std::uint16_t>(kept / 60),
                                     static_cast<std::uint16_t>(kept % 60)))
            << "byte " << i;
    }
    EXPECT_EQ(received, sent);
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
            return port.waiting() == 8192 && instrument.unread_by_program() > 0;
        },
        kPatienceMs));

    // Full, the port waits for room without spinning: no notifier, no timer of its own runs.
    deliver_posted_events();
    const Wakers full = wakers_of(port, ticker);
    EXPECT_EQ(full.notifiers, 0);
    EXPECT_TRUE(full.timers.empty());
    EXPECT_EQ(port.waiting(), 8192U);

    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            write_more();
            received += port.read(0).bytes;
            return received.size() >= sent.size();
        },
        kPatienceMs));
    EXPECT_TRUE(received == sent) << "the stream differs from what was sent";
}

// Discarding empties our buffer and what the kernel still holds.
TEST_F(Receive, DiscardDropsEverythingWaiting) {
    open();
    ASSERT_TRUE(instrument.write_all(std::string(10000, 'x')));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return port.waiting() == 8192 && instrument.unread_by_program() > 0; }, kPatienceMs));
    port.discard();
    EXPECT_EQ(port.waiting(), 0U);

    clock.set(may25(10, 0, 5));
    ASSERT_TRUE(instrument.write_all("Z"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() > 0; }, kPatienceMs));
    const Received z = port.read(0);
    EXPECT_EQ(z.bytes, "Z");
    EXPECT_EQ(z.arrived, may25(10, 0, 5));  // not the time of a take discarded
}

// A megabyte of every byte value, taken one byte at a time as the acquisition loop does,
// while the instrument keeps writing.
TEST_F(Receive, OneMegabyteStreamArrivesUnchanged) {
    open();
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
        while (port.waiting() > 0) {
            received += port.read(1).bytes;
        }
    }
    ASSERT_EQ(received.size(), kSize);
    EXPECT_TRUE(received == sent) << "the stream differs from what was sent";
}

TEST_F(Receive, ClosedPortHasNothingWaiting) {
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.waiting(), 0U);
    EXPECT_EQ(port.read(0).bytes, "");
    open();
    ASSERT_TRUE(instrument.write_all("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 3; }, kPatienceMs));
    port.close();
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.waiting(), 0U);
    port.close();  // closing a closed port does nothing
    EXPECT_FALSE(port.is_open());
}

// Reopening after a close works (the line's exclusive flag is given back) and starts afresh.
TEST_F(Receive, ReopensAfterClose) {
    open();
    port.close();
    open();
    ASSERT_TRUE(instrument.write_all("again"));
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.read(0).bytes;
            return received.size() >= 5;
        },
        kPatienceMs));
    EXPECT_EQ(received, "again");
}

}  // namespace
}  // namespace sorvanta::test
