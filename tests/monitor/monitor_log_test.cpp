// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor's scrollback: where its lines end, and that it holds 100,000 lines in bounded
// memory whatever the line sends.
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "monitor/monitor_log.h"

namespace sorvanta {
namespace {

using Direction = MonitorDirection;

LocalTime at_millis(int millis) {
    return LocalTime{.year = 2026,
                     .month = 3,
                     .day = 14,
                     .hour = 9,
                     .minute = 26,
                     .second = static_cast<std::uint16_t>(millis / 1000),
                     .millisecond = static_cast<std::uint16_t>(millis % 1000)};
}

struct Chunk {
    Direction direction;
    std::string bytes;
    int millis = 0;  // when it came, in the minute
};

struct Shown {
    Direction direction;
    std::string bytes;
    int millis = 0;  // when its first byte came
    friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& line, std::ostream* os) {
    *os << static_cast<int>(line.direction) << " \"" << line.bytes << "\" at " << line.millis;
}

struct LinesCase {
    const char* name;
    std::vector<Chunk> chunks;
    std::vector<Shown> lines;
};

class LinesAsTheyCome : public testing::TestWithParam<LinesCase> {};

TEST_P(LinesAsTheyCome, EndWhereTheLineDoes) {
    MonitorLog log;
    for (const Chunk& chunk : GetParam().chunks) {
        if (chunk.direction == Direction::kReceived) {
            log.received(chunk.bytes, at_millis(chunk.millis));
        } else if (chunk.direction == Direction::kSent) {
            log.sent(chunk.bytes, at_millis(chunk.millis));
        } else {
            log.event(chunk.bytes, at_millis(chunk.millis));
        }
    }
    std::vector<Shown> lines;
    for (std::size_t i = 0; i < log.size(); ++i) {
        lines.push_back(
            {log[i].direction, log[i].bytes, log[i].at.second * 1000 + log[i].at.millisecond});
    }
    EXPECT_EQ(lines, GetParam().lines);
}

constexpr Direction kRx = Direction::kReceived;
constexpr Direction kTx = Direction::kSent;
constexpr Direction kEvent = Direction::kEvent;

INSTANTIATE_TEST_SUITE_P(
    MonitorLog, LinesAsTheyCome,
    testing::Values(
        LinesCase{"CrLfEndsALine",
                  {{kRx, "20.5 g\r\n21.0 g\r\n", 100}},
                  {{kRx, "20.5 g\r\n", 100}, {kRx, "21.0 g\r\n", 100}}},
        LinesCase{"ACrNoLfFollowsEndsBeforeTheNextByte",
                  {{kRx, "A\rB\r", 100}, {kRx, "C", 120}},
                  {{kRx, "A\r", 100}, {kRx, "B\r", 100}, {kRx, "C", 120}}},
        LinesCase{"AnLfSplitFromItsCrStaysOnItsLine",
                  {{kRx, "A\r", 100}, {kRx, "\nB", 101}},
                  {{kRx, "A\r\n", 100}, {kRx, "B", 101}}},
        LinesCase{"ALoneLfEndsALine", {{kRx, "A\nB", 100}}, {{kRx, "A\n", 100}, {kRx, "B", 100}}},
        LinesCase{"BytesComingCloseTogetherJoinTheirLine",
                  {{kRx, "2", 100}, {kRx, "0.", 101}, {kRx, "5\r\n", 600}},
                  {{kRx, "20.5\r\n", 100}}},
        LinesCase{"APauseEndsALine",
                  {{kRx, "OK", 100}, {kRx, "ready", 601}},
                  {{kRx, "OK", 100}, {kRx, "ready", 601}}},
        LinesCase{"SentBytesAreLinesOfTheirOwn",
                  {{kRx, "12", 100}, {kTx, "P\r", 101}, {kRx, "3\r", 102}},
                  {{kRx, "12", 100}, {kTx, "P\r", 101}, {kRx, "3\r", 102}}},
        LinesCase{
            "AnEventStandsBetweenTheBytesAroundIt",
            {{kRx, "12", 100}, {kEvent, "Com1 : Framing error detected", 101}, {kRx, "3\r\n", 102}},
            {{kRx, "12", 100},
             {kEvent, "Com1 : Framing error detected", 101},
             {kRx, "3\r\n", 102}}},
        LinesCase{"ALineWrapsAt4KiB",
                  {{kRx, std::string(4096 + 10, 'x') + "\r\n", 100}},
                  {{kRx, std::string(4096, 'x'), 100}, {kRx, std::string(10, 'x') + "\r\n", 100}}}),
    [](const testing::TestParamInfo<LinesCase>& row) { return std::string(row.param.name); });

// What the heap holds for the process now, in bytes.
std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(MonitorScrollback, Holds100000LinesAndDropsTheOldest) {
    const std::size_t heap_before = heap_in_use();
    MonitorLog log;
    constexpr int kSent = 150'000;
    for (int i = 0; i < kSent; ++i) {
        // A stamped record of a balance, 40 bytes or so.
        const std::string line =
            "2026/03/14,09:26:53.589,ST,+0012.345 g " + std::to_string(i) + "\r\n";
        log.received(line, at_millis(i % 60'000));
    }
    ASSERT_EQ(log.size(), MonitorLog::kMostLines);
    EXPECT_EQ(log.first(), static_cast<std::uint64_t>(kSent) - MonitorLog::kMostLines);
    EXPECT_EQ(log[0].bytes, "2026/03/14,09:26:53.589,ST,+0012.345 g 50000\r\n");
    EXPECT_LE(log.memory(), MonitorLog::kMostMemory);
    EXPECT_LE(heap_in_use() - heap_before, 32 * kMiB);
}

TEST(MonitorScrollback, LongLinesStayWithinTheMemoryBound) {
    const std::size_t heap_before = heap_in_use();
    MonitorLog log;
    const std::string flood(64 * 1024, 'y');  // no line end: every line wraps at 4 KiB
    for (int i = 0; i < 2'000; ++i) {         // 128 MiB in all
        log.received(flood, at_millis(0));
    }
    EXPECT_LE(log.memory(), MonitorLog::kMostMemory);
    EXPECT_LE(heap_in_use() - heap_before, 32 * kMiB);
    EXPECT_GT(log.size(), std::size_t{5'000});  // what the bound holds of 4 KiB lines
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        ASSERT_EQ(log[i].bytes.size(), MonitorLog::kLineBytes);
    }
}

TEST(MonitorScrollback, ClearEmptiesItAndTheNumberingGoesOn) {
    MonitorLog log(3);
    for (int i = 0; i < 5; ++i) {
        log.received("line " + std::to_string(i) + "\n", at_millis(i));
    }
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log.first(), 2U);
    const std::uint64_t version = log.version();
    log.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(log.memory(), 0U);
    EXPECT_NE(log.version(), version);
    log.received("after\n", at_millis(9));
    EXPECT_EQ(log.first(), 5U);
    EXPECT_EQ(log[0].bytes, "after\n");
}

TEST(MonitorScrollback, HexRowsAreNumberedAcrossLines) {
    MonitorLog log(2);
    log.received(std::string(40, 'a') + "\n", at_millis(0));  // 41 bytes: 3 rows
    log.event("Com1 : Reconnected", at_millis(1));            // 1 row, however long its text
    EXPECT_EQ(log.first_hex_row(), 0U);
    EXPECT_EQ(log.hex_rows(), 4U);
    EXPECT_EQ(log.line_of_hex_row(2), 0U);
    EXPECT_EQ(log.line_of_hex_row(3), 1U);
    log.received("b\n", at_millis(2));  // the first line drops out
    EXPECT_EQ(log.first_hex_row(), 3U);
    EXPECT_EQ(log.hex_rows(), 2U);
    EXPECT_EQ(log.line_of_hex_row(4), 1U);
}

}  // namespace
}  // namespace sorvanta
