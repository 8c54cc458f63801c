// SPDX-License-Identifier: GPL-3.0-or-later
// Each record is told to the loop's listeners as it completes: its text, its stamp, the moment
// its line ended and the moment it stands for, what became of it, after it has been written and
// after the listeners subscribed before have been told.

#include <gtest/gtest.h>

#include <functional>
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

// A record event's views are valid only during the call: what the listener saw, copied.
struct Seen {
    std::string text;
    std::string stamp;
    std::string line;
    LocalTime line_ended;
    LocalTime at;
    RecordFate fate = RecordFate::kWritten;
    std::string data_file;
    std::string told_before;  // the record the listener subscribed before was told last
    std::string file;         // the day's data file at that moment
};

Seen copy_of(const RecordEvent& record) {
    return Seen{.text = std::string(record.text),
                .stamp = std::string(record.stamp),
                .line = std::string(record.line()),
                .line_ended = record.line_ended,
                .at = record.at,
                .fate = record.fate,
                .data_file = std::string(record.data_file),
                .told_before = {},
                .file = {}};
}

// A listener that hands each record to a function.
class OnRecord final : public SessionListener {
  public:
    explicit OnRecord(std::function<void(const RecordEvent&)> take) : take_(std::move(take)) {}
    void on_record(const RecordEvent& record) override { take_(record); }

  private:
    std::function<void(const RecordEvent&)> take_;
};

struct ViewCase {
    const char* name;
    bool stamp_date_time;
    bool stamp_milliseconds;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopRecordEvent : public test::Loop, public testing::WithParamInterface<ViewCase> {};

TEST_P(LoopRecordEvent, EachRecordComesWithItsStampAndTheMomentItsLineEnded) {
    const ViewCase& c = GetParam();
    settings.stamp_date_time = c.stamp_date_time;
    settings.stamp_milliseconds = c.stamp_milliseconds;
    std::vector<Seen> seen;
    OnRecord listener([&](const RecordEvent& record) {
        Seen copy = copy_of(record);
        copy.told_before = events.last_record();
        copy.file = file_on(may25(10, 0, 0));
        seen.push_back(std::move(copy));
    });
    const SessionObservers::Subscription told = observers.subscribe(listener);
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
    // A stamped record stands at its stamp, to the stamp's precision; another at its line end.
    const auto at_of = [&](const LocalTime& began, const LocalTime& ended) {
        if (!c.stamp_date_time) {
            return ended;
        }
        LocalTime at = began;
        at.millisecond = c.stamp_milliseconds ? began.millisecond : 0;
        return at;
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
        EXPECT_EQ(seen[i].at, at_of(expected[i].began, expected[i].ended));
        // The listener subscribed first (the window's place) has been told it already.
        EXPECT_EQ(seen[i].told_before, seen[i].text);
    }
    // Each record is on disk before its listeners are told, with the file it went to.
    const std::string header = header_line(first_ended, "Vartu") + "\r\n";
    EXPECT_EQ(seen[0].file, header + seen[0].text + "\r\n");
    EXPECT_EQ(seen[0].fate, RecordFate::kWritten);
    EXPECT_EQ(seen[0].data_file, dir.file("20050525.txt"));
    EXPECT_EQ(seen[1].file, header + seen[0].text + "\r\n" + seen[1].text + "\r\n");
    EXPECT_EQ(seen[1].fate, RecordFate::kWritten);
    EXPECT_EQ(seen[1].data_file, dir.file("20050525.txt"));
}

INSTANTIATE_TEST_SUITE_P(Stamps, LoopRecordEvent,
                         testing::Values(ViewCase{"Unstamped", false, false},
                                         ViewCase{"Stamped", true, false},
                                         ViewCase{"StampedWithMilliseconds", true, true},
                                         // Milliseconds count only with the stamp.
                                         ViewCase{"MillisecondsWithoutTheStamp", false, true}),
                         test::case_name<ViewCase>);

// The stamp is taken at a line's first character; a Setting window closed before its line end
// may have changed whether stamps carry milliseconds. The event's stamp, and the moment it
// stands for, are the ones the record holds.
TEST_F(Loop, RecordEventStampIsTheRecordsOwnWhenMillisecondsChangeWithinALine) {
    const struct {
        const char* name;
        bool msec_at_first_character, msec_at_line_end;
        const char* stamp;
        LocalTime at;
    } cases[] = {
        {"turned on", false, true, "2005/05/25,10:00:00", may25(10, 0, 0, 0)},
        {"turned off", true, false, "2005/05/25,10:00:00.120", may25(10, 0, 0, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopFixture f;
        f.settings.stamp_date_time = true;
        std::vector<Seen> seen;
        OnRecord listener([&](const RecordEvent& record) { seen.push_back(copy_of(record)); });
        const SessionObservers::Subscription told = f.observers.subscribe(listener);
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
        EXPECT_EQ(seen[0].at, c.at);
    }
}

}  // namespace
}  // namespace sorvanta
