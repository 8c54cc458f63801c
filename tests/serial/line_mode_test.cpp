// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/line_mode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvanta {
namespace {

// Fields run speed, parity letter, data bits, stop bits. The parity letter counts in either case,
// as the "n", "o" and "s" rows show, and leading zeros are harmless: "009600" gives 9600.
// 4294967295 is the largest speed a 32-bit unsigned field holds.
TEST(ParseSettings, ReadsEveryField) {
    const struct {
        const char* text;
        LineMode mode;
    } cases[] = {
        {"9600,N,8,1", {9600, LineParity::kNone, 8, StopBits::kOne}},
        {"14400,N,8,1", {14400, LineParity::kNone, 8, StopBits::kOne}},
        {"1,n,8,1", {1, LineParity::kNone, 8, StopBits::kOne}},
        {"4294967295,N,8,1", {4294967295U, LineParity::kNone, 8, StopBits::kOne}},
        {"19200,E,7,2", {19200, LineParity::kEven, 7, StopBits::kTwo}},
        {"300,o,5,1.5", {300, LineParity::kOdd, 5, StopBits::kOneAndHalf}},
        {"2400,M,6,1", {2400, LineParity::kMark, 6, StopBits::kOne}},
        {"2400,s,8,1", {2400, LineParity::kSpace, 8, StopBits::kOne}},
        {"009600,N,8,1", {9600, LineParity::kNone, 8, StopBits::kOne}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing optionals lets a refused text show up as a failed expectation, with no empty
        // result dereferenced.
        EXPECT_EQ(parse_settings(c.text), std::optional<LineMode>(c.mode));
    }
}

// Both ends of the speed range are pinned here: zero is refused however it is spelled, and
// 4294967296, one past the 32-bit maximum, must be refused and not wrap round to 0. Four fields
// are required, no more and no fewer, with no sign, fraction or space in the speed.
TEST(ParseSettings, RejectsTextThatIsNoSetting) {
    for (const char* text : {"abc,N,8,1",
                             ",N,8,1",
                             "96OO,N,8,1",
                             "0,N,8,1",
                             "000,N,8,1",
                             "-1,N,8,1",
                             "+9600,N,8,1",
                             "9600.5,N,8,1",
                             "4294967296,N,8,1",
                             "9600 ,N,8,1",
                             "9600,,8,1",
                             "9600,NN,8,1",
                             "9600,N,4,1",
                             "9600,N,88,1",
                             "9600,N,8,0",
                             "9600,N,8,",
                             "9600,N,8,1,x",
                             "9600,N,8",
                             "",
                             ",,,"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_settings(text), std::nullopt);
    }
}

}  // namespace
}  // namespace sorvanta
