// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/support/case_name.h"
#include "trend/record_value.h"

namespace sorvanta {
namespace {

// Table-driven checks of read_value, which picks one number out of a record line and the unit
// written after it. Each named case pairs a line and its options with the expected number, or with
// none. A single parameterized body runs them all, so covering a new rule means adding a row to
// the group it belongs to. A closing sweep feeds in byte pairs, where no exact result is listed
// and only general bounds are checked.
constexpr ValueOptions kPoint{};
constexpr ValueOptions kComma{.position = 1, .separator = DecimalSeparator::kComma};

// Positions count from 1, so nth(2) asks for the second number in the line. The separator stays a
// point unless a case names another.
constexpr ValueOptions nth(int position, DecimalSeparator separator = DecimalSeparator::kPoint) {
    return ValueOptions{.position = position, .separator = separator};
}

struct ValueCase {
    const char* name;
    std::string line;
    ValueOptions options;
    std::optional<double> value;  // empty: the record is skipped
    std::string unit;
};

// GoogleTest finds this by argument-dependent lookup and prints the name on a failure. Without it
// the parameter would be shown as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordValue : public testing::TestWithParam<ValueCase> {};

// Presence is compared first with ASSERT_EQ, which leaves the test on a mismatch. Past it both
// sides have a value or neither has, so testing reading alone is enough before *c.value is
// dereferenced.
TEST_P(RecordValue, ReadsTheChosenNumberAndItsUnit) {
    const ValueCase& c = GetParam();
    const std::optional<Reading> reading = read_value(c.line, c.options);
    ASSERT_EQ(reading.has_value(), c.value.has_value());
    if (reading) {
        // The comparison allows four units in the last place and takes 0 and -0 as equal, so the
        // NegativeZero row does not pin the sign of its zero.
        EXPECT_DOUBLE_EQ(reading->value, *c.value);
        EXPECT_EQ(reading->unit, c.unit);
    }
}

// A sign belongs to the digits that follow it, even across spaces: "-   1.5 mg" gives -1.5. Of two
// signs in a row the nearer one counts, so "+-5" is -5. A sign straight after a digit starts a new
// number, which makes -3 the second number of "5-3".
INSTANTIATE_TEST_SUITE_P(
    Signs, RecordValue,
    testing::Values(ValueCase{"PlusZeroPadded", "+0012.345 g", kPoint, 12.345, "g"},
                    ValueCase{"StatusThenMinus", "ST,-00001.20 kg", kPoint, -1.2, "kg"},
                    ValueCase{"Unsigned", "42", kPoint, 42, ""},
                    ValueCase{"SignPartedBySpaces", "N     +    12.345 g  ", kPoint, 12.345, "g"},
                    ValueCase{"MinusPartedBySpaces", "-   1.5 mg", kPoint, -1.5, "mg"},
                    ValueCase{"SecondSignIsTheNumbers", "+-5", kPoint, -5, ""},
                    ValueCase{"MinusBetweenNumbersStartsTheNext", "5-3", nth(2), -3, ""},
                    ValueCase{"NegativeZero", "-0.000 g", kPoint, 0, "g"}),
    test::case_name<ValueCase>);

// An "e" is an exponent only when digits follow it, with or without a sign. Otherwise the number
// ends before it and the letters become the unit: "12.5eV" is 12.5 with "eV", and "3e+ x" is 3
// with "e+". Numbers too large or too small for a double give no reading, and the reader does not
// move on to a later number in their stead.
INSTANTIATE_TEST_SUITE_P(
    Exponents, RecordValue,
    testing::Values(
        ValueCase{"SmallExponent", "T=2.5e-3", kPoint, 0.0025, ""},
        ValueCase{"UpperCaseWithPlus", "1.5E+2 V", kPoint, 150, "V"},
        ValueCase{"ExponentWithoutDigitsIsTheUnit", "12.5eV", kPoint, 12.5, "eV"},
        ValueCase{"ExponentSignWithoutDigits", "3e+ x", kPoint, 3, "e+"},
        ValueCase{"TooLargeIsSkipped", "1e999 g", kPoint, std::nullopt, ""},
        ValueCase{"TooSmallIsSkipped", "1e-999 g", kPoint, std::nullopt, ""},
        ValueCase{"NegativeTooLarge", "-1e400", kPoint, std::nullopt, ""},
        ValueCase{"HugeExponentDigits", "1e99999999999999999999", kPoint, std::nullopt, ""},
        // A number too large still takes its place among the numbers.
        ValueCase{"TooLargeKeepsItsPlace", "1e999 5 g", nth(2), 5, "g"},
        ValueCase{"LargestDouble", "1.7976931348623157e308", kPoint, 1.7976931348623157e308, ""}),
    test::case_name<ValueCase>);

// The unit is the word right after the number or after spaces, ending at a space, comma, semicolon
// or control byte. A word that starts the next number is no unit, so "1 -2" has none. The degree
// sign's bytes stand in a literal apart from the "C", since a hex escape would otherwise take the
// C as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Units, RecordValue,
    testing::Values(ValueCase{"UnitRightAfter", "12.3kg", kPoint, 12.3, "kg"},
                    ValueCase{"UnitEndsAtComma", "12.3 kg,ST", kPoint, 12.3, "kg"},
                    ValueCase{"UnitEndsAtSemicolon", "7 pH;x", kPoint, 7, "pH"},
                    ValueCase{"UnitEndsAtControl", "\x02 12.5 g\x03", kPoint, 12.5, "g"},
                    ValueCase{"UnitWithSlashAndDigit", "3.2 m3/h", kPoint, 3.2, "m3/h"},
                    ValueCase{"Utf8Unit",
                              "23.5 \xc2\xb0"
                              "C",
                              kPoint, 23.5,
                              "\xc2\xb0"
                              "C"},
                    ValueCase{"PercentUnit", "45.0 %RH", kPoint, 45, "%RH"},
                    ValueCase{"NoWordAfter", "12.5   ", kPoint, 12.5, ""},
                    ValueCase{"CommaBeforeWordMeansNoUnit", "12.5,g", kPoint, 12.5, ""},
                    ValueCase{"NextNumberIsNoUnit", "1 -2", kPoint, 1, ""},
                    ValueCase{"PointWithoutDigitsIsNoUnitNorFraction", "12. g", kPoint, 12, ""}),
    test::case_name<ValueCase>);

// With a point, "1.2.3" splits into 1.2 and .3, so the second number is 0.3. With a comma, a point
// merely parts numbers: "12.345" holds 12 and 345. A point may start a number but a comma may not,
// so ",5" reads as 5 and not 0.5. The long runs of zeros check that a number's length has no
// bearing on its value.
INSTANTIATE_TEST_SUITE_P(
    Separators, RecordValue,
    testing::Values(
        ValueCase{"LeadingPoint", "T=.5 mL", kPoint, 0.5, "mL"},
        ValueCase{"PointTakesNoSecondFraction", "1.2.3", nth(2), 0.3, ""},
        ValueCase{"CommaFraction", "ST,+0012,345 g", kComma, 12.345, "g"},
        ValueCase{"CommaBeforeNoDigitPartsFields", "12,g", kComma, 12, ""},
        ValueCase{"PointIsNoFractionWithComma", "12.345", kComma, 12, ""},
        ValueCase{"PointPartsNumbersWithComma", "12.345", nth(2, DecimalSeparator::kComma), 345,
                  ""},
        ValueCase{"CommaNeverStartsANumber", ",5", kComma, 5, ""},
        ValueCase{"CommaSecondValue", "1,5;2,5 bar", nth(2, DecimalSeparator::kComma), 2.5, "bar"},
        ValueCase{"CommaWithExponent", "-2,5e3 Pa", kComma, -2500, "Pa"},
        ValueCase{"CommaInAVeryLongNumber", std::string(80, '0') + "1,5", kComma, 1.5, ""},
        ValueCase{"PointInAVeryLongNumber", std::string(5000, '0') + "2.25", kPoint, 2.25, ""}),
    test::case_name<ValueCase>);

// Digits glued to a letter count too: in "S000000042,+0012.345 g" the first number is 42 and the
// weight is the second. Asking past the last number gives nothing, while zero and negative
// positions fall back to the first.
INSTANTIATE_TEST_SUITE_P(
    Positions, RecordValue,
    testing::Values(ValueCase{"FirstOfTheSoakReading", "S000000042,+0012.345 g", kPoint, 42, ""},
                    ValueCase{"SecondOfTheSoakReading", "S000000042,+0012.345 g", nth(2), 12.345,
                              "g"},
                    ValueCase{"ThirdOfThree", "1 2 3 V", nth(3), 3, "V"},
                    ValueCase{"NoThirdOfTwo", "1 2", nth(3), std::nullopt, ""},
                    ValueCase{"PositionZeroCountsAsFirst", "7 8", nth(0), 7, ""},
                    ValueCase{"NegativePositionCountsAsFirst", "7 8", nth(-3), 7, ""}),
    test::case_name<ValueCase>);

// Signs, separators and exponent letters without digits make no number, nor do the words for
// infinity and NaN. The hex row is the one here with a value: reading stops at the "x", which
// leaves 0 with "x1p3" as its unit.
INSTANTIATE_TEST_SUITE_P(
    NoValue, RecordValue,
    testing::Values(ValueCase{"Empty", "", kPoint, std::nullopt, ""},
                    ValueCase{"WordsOnly", "ST,OL", kPoint, std::nullopt, ""},
                    ValueCase{"LoneSign", "+ g", kPoint, std::nullopt, ""},
                    ValueCase{"LoneMinus", "-", kPoint, std::nullopt, ""},
                    ValueCase{"LonePoint", ". g", kPoint, std::nullopt, ""},
                    ValueCase{"SignThenPoint", "-.", kPoint, std::nullopt, ""},
                    ValueCase{"LoneComma", ",", kComma, std::nullopt, ""},
                    ValueCase{"LoneExponent", "e E", kPoint, std::nullopt, ""},
                    ValueCase{"Infinity", "inf -INF Infinity", kPoint, std::nullopt, ""},
                    ValueCase{"NotANumber", "nan NaN -nan", kPoint, std::nullopt, ""},
                    ValueCase{"HexIsNoNumber", "0x1p3", kPoint, 0, "x1p3"},
                    ValueCase{"HighBytes", "\x80\xff\xfe", kPoint, std::nullopt, ""},
                    ValueCase{"ControlsOnly", "\x10\x1f\x7f", kPoint, std::nullopt, ""}),
    test::case_name<ValueCase>);

// The length 7 is spelled out because a std::string made from the bare literal would end at the
// leading NUL. The DEL row splits its literal so that the 9 is not drawn into the hex escape.
INSTANTIATE_TEST_SUITE_P(
    AnyBytes, RecordValue,
    testing::Values(ValueCase{"NumberAmongHighBytes", "\x80\xff+1.5\xfe", kPoint, 1.5, "\xfe"},
                    ValueCase{"NumberAfterNul", std::string("\0-2.5 g", 7), kPoint, -2.5, "g"},
                    ValueCase{"DigitsAfterDel",
                              "\x7f"
                              "9\x7f",
                              kPoint, 9, ""}),
    test::case_name<ValueCase>);

// Every pair of bytes, alone and around a number, in both separators: nothing reads outside the
// line, and whatever is taken is a finite number.
TEST(RecordValueBytes, AnyTwoBytesGiveNothingOrAFiniteValue) {
    // The third set asks for a second number, so the pair after "1e5" can be the one that is read.
    for (const ValueOptions& options : {kPoint, kComma, nth(2)}) {
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const char pair[2] = {static_cast<char>(first), static_cast<char>(second)};
                // The length goes with the pair because it has no terminator and may hold a NUL.
                // Around "1e5" the pair can change the number itself: '1' and '2' give "121e512",
                // which is beyond a double and must yield no reading.
                for (const std::string& line :
                     {std::string(pair, 2), std::string(pair, 2) + "1e5" + std::string(pair, 2)}) {
                    if (const std::optional<Reading> reading = read_value(line, options)) {
                        EXPECT_TRUE(std::isfinite(reading->value));
                        // An empty unit need not point into the line, so its address is not
                        // checked.
                        if (reading->unit.empty()) {
                            continue;
                        }
                        // The unit is a view of the line's own bytes, so both its ends must lie
                        // within the line. It can be used only as long as the line lives.
                        EXPECT_GE(reading->unit.data(), line.data());
                        EXPECT_LE(reading->unit.data() + reading->unit.size(),
                                  line.data() + line.size());
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace sorvanta
