// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>

#include "mqtt/payload.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"

namespace sorvanta::test {
namespace {

// Checks the JSON object that JsonPayloads makes of one record. The time comes from the stamp that
// begins the line, else from the moment the line ended, and is left out when neither is known.
// Value and unit are likewise present only when the text has them. The result is compared as one
// string, so the order of the members and the way numbers are written count as well.
constexpr const char* kFile = "/home/lab/Documents/Sorvanta/20270102.txt";

struct PayloadCase {
    std::string name;
    std::string line;
    std::optional<LocalTime> line_ended;
    std::string json;
};

class JsonPayload : public testing::TestWithParam<PayloadCase> {};

// Central European time: +01:00 in January, +02:00 in July.
TEST_P(JsonPayload, IsTheRecordAsAnObject) {
    // The tzset that follows makes the C library take up this zone; without it, a zone read
    // earlier could still decide the offsets.
    const ScopedEnv zone("TZ", "Europe/Berlin");
    tzset();
    const PayloadCase& row = GetParam();
    JsonPayloads payloads;
    EXPECT_EQ(payloads.payload({row.line, kFile, 12345, row.line_ended}), row.json);
}

// The end that all the expected objects share, closing brace included; its file and offset are
// those the test passes in.
const std::string kTail =
    ",\"file\":\"/home/lab/Documents/Sorvanta/20270102.txt\",\"offset\":12345}";

// A stamp is cut from the text, and +0012.345 becomes 12.345 because JSON numbers allow neither a
// plus sign nor leading zeros. In the InvalidUtf8 row the cut-off pair E2 82 gives one replacement
// character, while the surrogate ED A0 80 gives three. Byte 7F stays as it is, since JSON requires
// escapes only below 20. Month 13 makes no stamp, so that line stays whole and its first number,
// 2027, is the value.
INSTANTIATE_TEST_SUITE_P(
    Rows, JsonPayload,
    testing::Values(
        PayloadCase{"StampedWithMilliseconds", "2027/01/02,12:24:22.085,ST,+0012.345 g",
                    std::nullopt,
                    "{\"time\":\"2027-01-02T12:24:22.085+01:00\",\"text\":\"ST,+0012.345 g\","
                    "\"value\":12.345,\"unit\":\"g\"" +
                        kTail},
        PayloadCase{"StampedToTheSecondInSummer", "2027/07/02,08:00:01,-3.5 kg",
                    LocalTime{2027, 7, 2, 8, 0, 2, 500},  // the stamp wins
                    "{\"time\":\"2027-07-02T08:00:01.000+02:00\",\"text\":\"-3.5 kg\","
                    "\"value\":-3.5,\"unit\":\"kg\"" +
                        kTail},
        PayloadCase{"UnstampedTakesItsLineEnd", "ST,+0012.345 g",
                    LocalTime{2027, 1, 2, 23, 59, 59, 999},
                    "{\"time\":\"2027-01-02T23:59:59.999+01:00\",\"text\":\"ST,+0012.345 g\","
                    "\"value\":12.345,\"unit\":\"g\"" +
                        kTail},
        PayloadCase{"UnstampedWithNoKnownTimeHasNone", "ST,+0012.345 g", std::nullopt,
                    "{\"text\":\"ST,+0012.345 g\",\"value\":12.345,\"unit\":\"g\"" + kTail},
        PayloadCase{"ValueWithoutUnit", "OK 42", std::nullopt,
                    "{\"text\":\"OK 42\",\"value\":42" + kTail},
        PayloadCase{"NoValue", "ERR,OVERLOAD", std::nullopt, "{\"text\":\"ERR,OVERLOAD\"" + kTail},
        PayloadCase{"EmptyLine", "", std::nullopt, "{\"text\":\"\"" + kTail},
        PayloadCase{"InvalidUtf8", "W \xff\xfe \xe2\x82 \xc3\xa9 \xed\xa0\x80 \xf0\x9f\x98\x80",
                    std::nullopt,
                    "{\"text\":\"W \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD \xc3\xa9 "
                    "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xf0\x9f\x98\x80\"" +
                        kTail},
        PayloadCase{"OverlongIsInvalid", "\xc0\xaf", std::nullopt,
                    "{\"text\":\"\xEF\xBF\xBD\xEF\xBF\xBD\"" + kTail},
        PayloadCase{"ControlCharactersEscaped",
                    std::string("A\tB\x10"
                                "C\x1b\x7f\"q\"\\",
                                11),
                    std::nullopt, "{\"text\":\"A\\tB\\u0010C\\u001b\x7f\\\"q\\\"\\\\\"" + kTail},
        PayloadCase{"NulEscaped", std::string("x\0y", 3), std::nullopt,
                    "{\"text\":\"x\\u0000y\"" + kTail},
        PayloadCase{
            "UnitWithInvalidByte", "12 \xb5g", std::nullopt,
            "{\"text\":\"12 \xEF\xBF\xBDg\",\"value\":12,\"unit\":\"\xEF\xBF\xBDg\"" + kTail},
        PayloadCase{
            "ALineThatOnlyLooksStamped", "2027/13/02,12:24:22,5 V", std::nullopt,
            "{\"text\":\"2027/13/02,12:24:22,5 V\",\"value\":2027,\"unit\":\"/13/02\"" + kTail}),
    case_name<PayloadCase>);

TEST(JsonText, AFileNameIsEscapedLikeAnyText) {
    std::string out;
    // The text is appended without quotes around it, so the caller has to add them.
    append_json_text(out, "/data/\"odd\"\n\xff.txt");
    EXPECT_EQ(out, "/data/\\\"odd\\\"\\n\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace sorvanta::test
