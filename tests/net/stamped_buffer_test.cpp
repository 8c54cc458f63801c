// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/stamped_buffer.h"

namespace sorvanta {
namespace {

LocalTime at_ms(std::uint16_t millisecond) {
    LocalTime t{2024, 5, 25, 10, 0, 0, 0};
    t.millisecond = millisecond;
    return t;
}

TEST(StampedBuffer, TakesBytesInOrderWithTheTimeOfTheirFirstByte) {
    StampedBuffer buffer;
    buffer.append("AB", at_ms(1));
    buffer.append("CD", at_ms(2));
    buffer.append("EF", at_ms(3));
    ASSERT_EQ(buffer.size(), 6U);

    Received first = buffer.take(3);  // A, B and C: stamped when A came
    EXPECT_EQ(first.bytes, "ABC");
    EXPECT_EQ(first.arrived, at_ms(1));
    Received second = buffer.take(1);  // D came with C
    EXPECT_EQ(second.bytes, "D");
    EXPECT_EQ(second.arrived, at_ms(2));
    Received rest = buffer.take(0);
    EXPECT_EQ(rest.bytes, "EF");
    EXPECT_EQ(rest.arrived, at_ms(3));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.take(0).bytes, "");
}

TEST(StampedBuffer, KeepsOrderAndStampsThroughLongUse) {
    // Appends and takes of uneven sizes, so the buffer drops what was taken many times over.
    // Each chunk has a stamp of its own; every take must carry that of its first byte's chunk.
    const auto stamp = [](int round) {
        LocalTime t = at_ms(static_cast<std::uint16_t>(round % 1000));
        t.second = static_cast<std::uint16_t>(round / 1000);
        return t;
    };
    StampedBuffer buffer;
    std::string sent;
    std::vector<int> round_of_byte;
    std::string taken;
    const auto take = [&](std::size_t most) {
        const Received got = buffer.take(most);
        if (!got.bytes.empty()) {
            EXPECT_EQ(got.arrived, stamp(round_of_byte[taken.size()]));
        }
        taken += got.bytes;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string chunk(static_cast<std::size_t>(1 + round % 37),
                                static_cast<char>(round % 251));
        buffer.append(chunk, stamp(round));
        sent += chunk;
        round_of_byte.insert(round_of_byte.end(), chunk.size(), round);
        take(static_cast<std::size_t>(round % 29));
    }
    take(0);
    EXPECT_EQ(taken, sent);
}

TEST(StampedBuffer, ClearDropsBytesAndStamps) {
    StampedBuffer buffer;
    buffer.append("old", at_ms(1));
    buffer.clear();
    buffer.append("new", at_ms(9));
    const Received got = buffer.take(0);
    EXPECT_EQ(got.bytes, "new");
    EXPECT_EQ(got.arrived, at_ms(9));
}

}  // namespace
}  // namespace sorvanta
