// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/demo_lines.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace sorvanta::demo {
namespace {

// Pins the exact text of simulated balance lines and the readable form of control bytes, and
// checks that 2000 steps of one weight walk keep the line's fixed shape.
TEST(DemoLines, ReadsLikeABalance) {
    // The weight is held to seven digits, so 123456.0 reads +9999.999 instead of widening the
    // field.
    const struct {
        double grams;
        LineStyle style;
        const char* line;
    } cases[] = {
        {12.345, {}, "ST,+0012.345 g\r\n"},
        {0.0, {}, "ST,+0000.000 g\r\n"},
        {-1.5, {}, "ST,-0001.500 g\r\n"},
        {123456.0, {}, "ST,+9999.999 g\r\n"},
        {-123456.0, {}, "ST,-9999.999 g\r\n"},
        {12.345, {false, true}, "ST,+0012.345 g\r"},
        {12.345, {true, false}, "\x02ST,+0012.345 g\x03\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(balance_line(c.grams, c.style), c.line);
    }
}

TEST(DemoLines, WalkStaysInTheField) {
    WeightWalk walk;
    const std::regex shape(R"(ST,[+-]\d{4}\.\d{3} g\r\n)");
    for (int i = 0; i < 2000; ++i) {
        const std::string line = balance_line(walk.next(), {});
        ASSERT_TRUE(std::regex_match(line, shape)) << line;
    }
}

TEST(DemoLines, VisibleNamesControlCharacters) {
    EXPECT_EQ(visible("\x02ST\x03\r\n"), "<STX>ST<ETX><CR><LF>");
    // The explicit length of 4 keeps the NUL and what follows it, which a plain C string would cut
    // off.
    EXPECT_EQ(visible(std::string("a\0b\xff", 4)), "a<NUL>b<FF>");
}

}  // namespace
}  // namespace sorvanta::demo
