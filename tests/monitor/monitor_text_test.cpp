// SPDX-License-Identifier: GPL-3.0-or-later
// How the monitor shows bytes: control characters by name, UTF-8 whole, other bytes as hex;
// rows of text and of hex with the text beside.
#include <gtest/gtest.h>

#include <string>

#include "monitor/monitor_text.h"

namespace sorvanta {
namespace {

using monitor_text::shown_bytes;

// Checks the monitor's text functions against results written out in full. A table of byte strings
// goes through shown_bytes one case at a time. The row tests build their lines with line_of, whose
// fixed time gives each expected row the same 09:26:05.007. The last test searches rows that are
// already text.
struct ShownCase {
    const char* name;
    std::string bytes;
    std::string shown;
};

class BytesShown : public testing::TestWithParam<ShownCase> {};

TEST_P(BytesShown, AsTheUserReadsThem) {
    EXPECT_EQ(shown_bytes(GetParam().bytes), GetParam().shown);
}

// The control row gives its length, 7, because its first byte is NUL: built from the bare literal,
// the string would end there and be empty. In "\xB5g\xC2" the first byte continues no character
// and the last one starts a character that never comes, so both turn to hex and the g between them
// stays.
INSTANTIATE_TEST_SUITE_P(
    MonitorText, BytesShown,
    testing::Values(ShownCase{"PrintableAsTheyAre", "ST,+0012.345 g", "ST,+0012.345 g"},
                    ShownCase{"LineEndsByName", "20.5\r\n", "20.5<CR><LF>"},
                    ShownCase{"EveryControlByName", std::string("\0\x02\x03\t\x1b\x1f\x7f", 7),
                              "<NUL><STX><ETX><HT><ESC><US><DEL>"},
                    ShownCase{"Utf8Whole", "12 \xC2\xB5g", "12 \xC2\xB5g"},
                    ShownCase{"OtherBytesInHex", "\xB5g\xC2", "<xB5>g<xC2>"},
                    ShownCase{"OverlongFormIsNoCharacter", "\xC0\xAF", "<xC0><xAF>"}),
    [](const testing::TestParamInfo<ShownCase>& row) { return std::string(row.param.name); });

MonitorLine line_of(MonitorDirection direction, std::string bytes) {
    return MonitorLine{.at = LocalTime{2026, 3, 14, 9, 26, 5, 7},
                       .direction = direction,
                       .bytes = std::move(bytes)};
}

TEST(MonitorText, TextRowsCarryTimeAndDirection) {
    EXPECT_EQ(monitor_text::text_row(line_of(MonitorDirection::kReceived, "20.5 g\r\n")),
              "09:26:05.007 RX 20.5 g<CR><LF>");
    EXPECT_EQ(monitor_text::text_row(line_of(MonitorDirection::kSent, "P\r")),
              "09:26:05.007 TX P<CR>");
    EXPECT_EQ(monitor_text::text_row(line_of(MonitorDirection::kEvent, "Com1 : Reconnected")),
              "09:26:05.007 -- Com1 : Reconnected");
}

TEST(MonitorText, HexRowsShowTheTextBeside) {
    // The literal is split after \x02 because a hex escape takes every hex digit that follows:
    // "\x02A" would be the single byte 2A.
    const MonitorLine line =
        line_of(MonitorDirection::kReceived, "ST,+0012.345 g\r\n" + std::string("\x02"
                                                                                "A"));
    EXPECT_EQ(monitor_text::hex_row(line, 0),
              "09:26:05.007 RX 53 54 2C 2B 30 30 31 32  2E 33 34 35 20 67 0D 0A  "
              "ST,+0012.345 g..");
    // The line has 18 bytes and a row holds 16, so row 1 starts at byte 16. Blanks stand in for
    // the time and direction to keep the columns aligned.
    EXPECT_EQ(monitor_text::hex_row(line, 1),
              "                02 41                                             .A");
}

TEST(MonitorText, SearchIgnoresTheCaseOfLetters) {
    EXPECT_TRUE(monitor_text::contains("09:26:05.007 RX ST,+0012.345 g", "st,+0012"));
    EXPECT_TRUE(monitor_text::contains("anything", ""));
    EXPECT_FALSE(monitor_text::contains("20.5 g<CR>", "<LF>"));
}

}  // namespace
}  // namespace sorvanta
