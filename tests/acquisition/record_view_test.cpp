// SPDX-License-Identifier: GPL-3.0-or-later
// Each record goes to the loop's record view as it completes: its text, its stamp and the moment
// its line ended, after it has been written and shown.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"
#include "tests/acquisition/loop_test.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

using test::Loop;
using test::may25;

// A record view's views are valid only during the call: what it saw, copied.
struct Seen {
    std::string text;
    std::string stamp;
    std::string line;
    LocalTime line_ended;
    std::string display;  // the display's text at that moment
    std::string file;     // the day's data file at that moment
};

Seen copy_of(const RecordEvent& record) {
    return Seen{.text = std::string(record.text),
                .stamp = std::string(record.stamp),
                .line = std::string(record.line()),
                .line_ended = record.line_ended,
                .display = {},
                .file = {}};
}

struct ViewCase {
    const char* name;
    bool stamp_date_time;
    bool stamp_milliseconds;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopRecordView : public test::Loop, public testing::WithParamInterface<ViewCase> {};

TEST_P(LoopRecordView, EachRecordComesWithItsStampAndTheMomentItsLineEnded) {
    const ViewCase& c = GetParam();
    settings.stamp_date_time = c.stamp_date_time;
    settings.stamp_milliseconds = c.stamp_milliseconds;
    std::vector<Seen> seen;
    loop().on_record([&](const RecordEvent& record) {
        Seen copy = copy_of(record);
        copy.display = window.display;
        copy.file = file_on(may25(10, 0, 0));
        seen.push_back(std::move(copy));
    });
    start_receiving();
    // Each line's first character and its line end come at different moments.
    const LocalTime first_began = may25(10, 0, 0, 120);
    const LocalTime first_ended = may25(10, 0, 1, 450);
    const LocalTime second_began = may25(10, 0, 2, 5);
    const LocalTime second_ended = may25(10, 0, 3, 999);
    clock.set(first_began);
    feed("FIRST");
    clock.set(first_ended);
    feed("\r\n");
    clock.set(second_began);
    feed("12.5 g");
    clock.set(second_ended);
    feed("\r\n");
    ASSERT_TRUE(stop());

    ASSERT_EQ(seen.size(), 2u);
    const auto stamp_of = [&](const LocalTime& began) {
        return c.stamp_date_time ? format_stamp(began, c.stamp_milliseconds) : std::string();
    };
    const auto record_of = [&](const LocalTime& began, const std::string& line) {
        return c.stamp_date_time ? stamp_of(began) + "," + line : line;
    };
    const struct {
        LocalTime began, ended;
        std::string line;
    } expected[] = {{first_began, first_ended, "FIRST"}, {second_began, second_ended, "12.5 g"}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].stamp, stamp_of(expected[i].began));
        EXPECT_EQ(seen[i].stamp.size(), c.stamp_date_time ? stamp_size(c.stamp_milliseconds) : 0u);
        EXPECT_EQ(seen[i].text, record_of(expected[i].began, expected[i].line));
        EXPECT_EQ(seen[i].line, expected[i].line);
        EXPECT_EQ(seen[i].line_ended, expected[i].ended);
        // Shown by then, and the display shows just what the view was given.
        EXPECT_TRUE(seen[i].display.ends_with(seen[i].text));
    }
    // The first record since the program started is viewed too, though never written; the next
    // is on disk before its view sees it.
    const std::string header = header_line(first_ended, "Vartu") + "\r\n";
    EXPECT_EQ(seen[0].file, header);
    EXPECT_EQ(seen[1].file, header + seen[1].text + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Stamps, LoopRecordView,
                         testing::Values(ViewCase{"Unstamped", false, false},
                                         ViewCase{"Stamped", true, false},
                                         ViewCase{"StampedWithMilliseconds", true, true},
                                         // Milliseconds count only with the stamp.
                                         ViewCase{"MillisecondsWithoutTheStamp", false, true}),
                         test::case_name<ViewCase>);

// The stamp is taken at a line's first character; a Setting window closed before its line end
// may have changed whether stamps carry milliseconds. The view's stamp is the one the record
// holds.
TEST_F(Loop, RecordViewStampIsTheRecordsOwnWhenMillisecondsChangeWithinALine) {
    const struct {
        const char* name;
        bool msec_at_first_character, msec_at_line_end;
        const char* stamp;
    } cases[] = {
        {"turned on", false, true, "2005/05/25,10:00:00"},
        {"turned off", true, false, "2005/05/25,10:00:00.120"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopFixture f;
        f.settings.stamp_date_time = true;
        std::vector<Seen> seen;
        f.loop().on_record([&](const RecordEvent& record) { seen.push_back(copy_of(record)); });
        f.start_receiving();
        f.settings.stamp_milliseconds = c.msec_at_first_character;
        f.clock.set(may25(10, 0, 0, 120));
        f.feed("A");
        f.settings.stamp_milliseconds = c.msec_at_line_end;
        f.feed("\r");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, std::string(c.stamp) + ",A");
        EXPECT_EQ(seen[0].stamp, c.stamp);
        EXPECT_EQ(seen[0].line, "A");
    }
}

}  // namespace
}  // namespace sorvanta
