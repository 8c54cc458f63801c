// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "acquisition/record_assembly.h"
#include "tests/support/case_name.h"
#include "trend/stamp_parse.h"

namespace sorvanta {
namespace {

// Checks how a record line is split into the local time stamped at its front and the text after
// it. Table cases give a line with the expected time and rest, or no time where the stamp must be
// refused. Another test formats stamps with record assembly's own function and parses them back,
// so the writing and reading sides cannot drift apart unnoticed. The last test covers
// line_after_stamp, which is handed the stamp's text and cuts it off instead of parsing it.
struct StampCase {
    const char* name;
    std::string line;
    std::optional<LocalTime> time;  // empty: no stamp
    std::string rest;
};

void PrintTo(const StampCase& c, std::ostream* out) {
    *out << c.name;
}

class StampParse : public testing::TestWithParam<StampCase> {};

// Both fields are compared only when a stamp was found. The ASSERT has by then made sure that the
// case expects one, so *c.time holds a value.
TEST_P(StampParse, SplitsTheStampFromTheLine) {
    const StampCase& c = GetParam();
    const std::optional<StampedLine> stamped = parse_stamped_line(c.line);
    ASSERT_EQ(stamped.has_value(), c.time.has_value());
    if (stamped) {
        EXPECT_EQ(stamped->time, *c.time);
        EXPECT_EQ(stamped->rest, c.rest);
    }
}

// A stamp is 19 characters to the second or 23 with three millisecond digits, and a comma must
// follow. Without milliseconds the time gets 0 for them. The rest may be empty or hold bytes that
// are not text, and it keeps its own commas. 2000 is a leap year because it divides by 400.
INSTANTIATE_TEST_SUITE_P(
    Stamps, StampParse,
    testing::Values(StampCase{"ToTheSecond", "2005/05/25,04:47:00,+0012.345 g",
                              LocalTime{2005, 5, 25, 4, 47, 0, 0}, "+0012.345 g"},
                    StampCase{"ToTheMillisecond", "2005/05/25,04:47:00.085,ST,+1.5",
                              LocalTime{2005, 5, 25, 4, 47, 0, 85}, "ST,+1.5"},
                    StampCase{"EmptyLine", "2026/12/31,23:59:59.999,",
                              LocalTime{2026, 12, 31, 23, 59, 59, 999}, ""},
                    StampCase{"LeapDay", "2024/02/29,00:00:00,x",
                              LocalTime{2024, 2, 29, 0, 0, 0, 0}, "x"},
                    StampCase{"LeapDayOf2000", "2000/02/29,12:00:00,x",
                              LocalTime{2000, 2, 29, 12, 0, 0, 0}, "x"},
                    StampCase{"HighBytesAfter", "2005/05/25,04:47:00,\x80\xff",
                              LocalTime{2005, 5, 25, 4, 47, 0, 0}, "\x80\xff"}),
    test::case_name<StampCase>);

// Each field must have its exact width, digits and separators, and the date must exist: 1900
// divides by 100 but not by 400, so it has no 29 February. Second 60 is refused as well. A refusal
// gives no stamp at all and never a partly filled time.
INSTANTIATE_TEST_SUITE_P(
    NoStamps, StampParse,
    testing::Values(StampCase{"Unstamped", "+0012.345 g", std::nullopt, ""},
                    StampCase{"Header", " Recive Data ,05/05/25,13:46:05,Vartu", std::nullopt, ""},
                    StampCase{"Empty", "", std::nullopt, ""},
                    StampCase{"NoCommaAfter", "2005/05/25,04:47:00", std::nullopt, ""},
                    StampCase{"SpaceAfter", "2005/05/25,04:47:00 x", std::nullopt, ""},
                    StampCase{"CutShort", "2005/05/25,04:47", std::nullopt, ""},
                    StampCase{"TwoMillisecondDigits", "2005/05/25,04:47:00.08,x", std::nullopt, ""},
                    StampCase{"MillisecondsWithoutComma", "2005/05/25,04:47:00.085", std::nullopt,
                              ""},
                    StampCase{"Month13", "2005/13/25,04:47:00,x", std::nullopt, ""},
                    StampCase{"Month0", "2005/00/25,04:47:00,x", std::nullopt, ""},
                    StampCase{"Day0", "2005/05/00,04:47:00,x", std::nullopt, ""},
                    StampCase{"April31", "2005/04/31,04:47:00,x", std::nullopt, ""},
                    StampCase{"LeapDayOf2023", "2023/02/29,04:47:00,x", std::nullopt, ""},
                    StampCase{"LeapDayOf1900", "1900/02/29,04:47:00,x", std::nullopt, ""},
                    StampCase{"Hour24", "2005/05/25,24:00:00,x", std::nullopt, ""},
                    StampCase{"Minute60", "2005/05/25,04:60:00,x", std::nullopt, ""},
                    StampCase{"Second60", "2005/05/25,04:47:60,x", std::nullopt, ""},
                    StampCase{"LetterForDigit", "2005/05/2x,04:47:00,x", std::nullopt, ""},
                    StampCase{"SignForDigit", "2005/+5/25,04:47:00,x", std::nullopt, ""},
                    StampCase{"OtherSeparators", "2005-05-25T04:47:00,x", std::nullopt, ""},
                    StampCase{"HighByteForDigit", "2005/05/25,04:47:0\xb0,x", std::nullopt, ""}),
    test::case_name<StampCase>);

// Whatever record assembly stamps, the parser reads back.
TEST(StampParse, ReadsBackWhatRecordAssemblyStamps) {
    // The times take in zero-padded fields, the first moment of a year and the last millisecond of
    // one, where a wrong width or range would show.
    for (const LocalTime& t :
         {LocalTime{2005, 5, 25, 4, 47, 0, 85}, LocalTime{2026, 1, 1, 0, 0, 0, 0},
          LocalTime{2026, 12, 31, 23, 59, 59, 999}}) {
        for (const bool with_msec : {false, true}) {
            const std::string record = format_stamp(t, with_msec) + ",+1.5 g";
            const std::optional<StampedLine> stamped = parse_stamped_line(record);
            ASSERT_TRUE(stamped.has_value()) << record;
            LocalTime expected = t;
            // A stamp to the second drops the milliseconds, so 04:47:00.085 comes back as
            // 04:47:00.000.
            expected.millisecond = with_msec ? t.millisecond : 0;
            EXPECT_EQ(stamped->time, expected) << record;
            EXPECT_EQ(stamped->rest, "+1.5 g");
        }
    }
}

TEST(LineAfterStamp, DropsTheStampAndItsComma) {
    // The 19 characters of the stamp and the comma after it go, and nothing else does.
    EXPECT_EQ(line_after_stamp("2005/05/25,04:47:00,+1.5 g", "2005/05/25,04:47:00"), "+1.5 g");
    // A record of nothing but stamp and comma is an empty line, which differs from the record
    // without the comma below.
    EXPECT_EQ(line_after_stamp("2005/05/25,04:47:00,", "2005/05/25,04:47:00"), "");
    // An unstamped record, or a stamp the record does not start with, leaves the record whole.
    EXPECT_EQ(line_after_stamp("+1.5 g", ""), "+1.5 g");
    EXPECT_EQ(line_after_stamp("+1.5 g", "2005/05/25,04:47:00"), "+1.5 g");
    // The comma is part of what must match. With none after the stamp, the record is returned
    // whole and not as an empty line.
    EXPECT_EQ(line_after_stamp("2005/05/25,04:47:00", "2005/05/25,04:47:00"),
              "2005/05/25,04:47:00");
}

}  // namespace
}  // namespace sorvanta
