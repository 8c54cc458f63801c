// SPDX-License-Identifier: GPL-3.0-or-later
// Records whose data file cannot be opened or written are kept, still shown, and written in
// order at the next opening; a spell of failures shows one box; the files follow the clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "core/texts.h"
#include "tests/acquisition/loop_test.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

using Texts = std::vector<std::string>;
using test::Loop;
using test::LoopFixture;
using test::may25;
using test::read_file;

// The data files in a directory of their own, which a test takes away and puts back.
std::string data_directory(const LoopFixture& f) {
    return f.dir.file("data");
}
void use_data_directory(LoopFixture& f) {
    std::filesystem::create_directory(data_directory(f));
    f.settings.data_directory = data_directory(f);
}
void directory_away(LoopFixture& f) {
    std::filesystem::rename(data_directory(f), f.dir.file("away"));
}
void directory_back(LoopFixture& f) {
    std::filesystem::rename(f.dir.file("away"), data_directory(f));
}
std::string day_file(const LoopFixture& f) {
    return read_file(data_directory(f) + "/20050525.txt");
}

struct FaultCase {
    const char* name;
    // Before R3 arrives, before R4, and before R5.
    std::function<void(LoopFixture&)> fail, between, mend;
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopFileFault : public Loop, public testing::WithParamInterface<FaultCase> {
  protected:
    LoopFileFault() { use_data_directory(*this); }
};

TEST_P(LoopFileFault, RecordReachesTheFileInOrderOnceItOpensAgain) {
    const FaultCase& fault = GetParam();
    start_receiving();
    feed("FIRST\r\n");
    feed("R2\r\n");
    fault.fail(*this);
    feed("R3\r\n");
    EXPECT_EQ(events.run_records(), "FIRST\r\nR2\r\nR3");
    EXPECT_EQ(loop().kept().size(), 1u);
    fault.between(*this);
    feed("R4\r\n");
    fault.mend(*this);
    feed("R5\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(day_file(*this), header() + "FIRST\r\nR2\r\nR3\r\nR4\r\nR5\r\n");
    // R3 and R4 met the same failure: one box for the spell.
    EXPECT_EQ(events.messages, Texts{fault.message});
    EXPECT_EQ(events.run_records(), "FIRST\r\nR2\r\nR3\r\nR4\r\nR5");
    EXPECT_TRUE(loop().kept().empty());
    // Each record is told with what became of it then: R3 and R4 kept, R5 written with them.
    ASSERT_EQ(events.records.size(), 5u);
    const RecordFate fates[] = {RecordFate::kWritten, RecordFate::kWritten, RecordFate::kKept,
                                RecordFate::kKept, RecordFate::kWritten};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events.records[i].fate, fates[i]) << events.records[i].text;
        EXPECT_EQ(events.records[i].data_file.empty(), fates[i] != RecordFate::kWritten)
            << events.records[i].text;
    }
}

void nothing(LoopFixture&) {}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoopFileFault,
    testing::Values(
        // The directory goes away with its file and comes back. The file kept open is still
        // linked where the directory went: its path tells, looked at in the next second.
        FaultCase{"DirectoryRemoved",
                  [](LoopFixture& f) {
                      directory_away(f);
                      f.clock.set(may25(10, 0, 1));
                  },
                  nothing, directory_back, "Data file output error.  2"},
        FaultCase{"DiskFull", [](LoopFixture& f) { f.files.disk_full = true; }, nothing,
                  [](LoopFixture& f) { f.files.disk_full = false; }, "Data file output error.  28"},
        // R3 gets out while R4 is cut short: R3 must not be written a second time.
        FaultCase{
            "DiskFullHalfWayThroughKeptRecords", [](LoopFixture& f) { f.files.disk_full = true; },
            [](LoopFixture& f) {
                f.files.disk_full = false;
                f.files.bytes_before_full = 5;  // "R3\r\n" and one byte of R4
            },
            [](LoopFixture& f) { f.files.bytes_before_full = -1; }, "Data file output error.  28"}),
    test::case_name<FaultCase>);

// Records still kept at END get one last try, without a message box holding up the end.
TEST_F(Loop, EndWritesRecordsStillKeptWhenTheirFileOpensAgain) {
    const struct {
        const char* name;
        bool directory_back;
        std::string file;
    } cases[] = {
        {"directory back", true, header() + "FIRST\r\nR2\r\nR3\r\n"},
        {"directory still gone", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopFixture f;
        use_data_directory(f);
        f.start_receiving();
        f.feed("FIRST\r\n");
        directory_away(f);
        f.feed("R2\r\nR3\r\n");
        EXPECT_EQ(f.loop().kept().size(), 2u);
        if (c.directory_back) {
            directory_back(f);
        }
        ASSERT_TRUE(f.stop());
        f.end();

        EXPECT_EQ(day_file(f), c.file);
        EXPECT_EQ(f.events.messages.size(), 1u);  // one for the spell of R2 and R3, none at END
        EXPECT_EQ(f.loop().kept().empty(), c.directory_back);
    }
}

// A spell of failures shows one box; a new box comes after a record has been written again, or
// for another failure.
TEST_F(Loop, OneBoxForASpellOfFailures) {
    use_data_directory(*this);
    start_receiving();
    feed("FIRST\r\n");
    directory_away(*this);
    feed("R1\r\nR2\r\nR3\r\n");  // one spell: one box
    directory_back(*this);
    feed("R4\r\n");  // written: the spell is over
    directory_away(*this);
    feed("R5\r\n");  // the same failure again: news again
    directory_back(*this);
    files.disk_full = true;
    feed("R6\r\nR7\r\n");  // another failure: another box, once
    files.disk_full = false;
    feed("R8\r\n");
    ASSERT_TRUE(stop());

    const std::string gone_box = "Data file output error.  2";
    const std::string full_box = "Data file output error.  28";
    EXPECT_EQ(events.messages, (Texts{gone_box, gone_box, full_box}));
    EXPECT_EQ(day_file(*this),
              header() + "FIRST\r\nR1\r\nR2\r\nR3\r\nR4\r\nR5\r\nR6\r\nR7\r\nR8\r\n");
}

TEST_F(Loop, FirstRecordIsKeptWhenItsFileCannotBeOpened) {
    use_data_directory(*this);
    directory_away(*this);
    start_receiving();
    feed("FIRST\r\n");
    directory_back(*this);
    feed("SECOND\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(day_file(*this), header() + "FIRST\r\nSECOND\r\n");
    EXPECT_EQ(events.messages, Texts{"Data file output error.  2"});
    EXPECT_EQ(events.run_records(), "FIRST\r\nSECOND");
}

TEST_F(Loop, KeptRecordsPastTheLimitDropTheOldestTellingOnce) {
    use_data_directory(*this);
    kept_limit = 3 * KeptRecords::memory_of("R01");  // three records of three bytes
    directory_away(*this);
    start_receiving();
    feed("FIRST\r\n");
    for (int i = 1; i <= 5; ++i) {
        feed("R0" + std::to_string(i) + "\r\n");
    }
    directory_back(*this);
    feed("R06\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(day_file(*this), header() + "R03\r\nR04\r\nR05\r\nR06\r\n");
    // FIRST to R05 fail, one spell and one box; R03 makes the first drop, told once; R04 and R05
    // drop again, silently.
    EXPECT_EQ(events.messages,
              (Texts{"Data file output error.  2", text::kept_records_dropped(kept_limit)}));
    EXPECT_EQ(loop().kept().dropped(), 3u);
}

// --- The clock -------------------------------------------------------------------------------

TEST_F(Loop, RecordCompletedJustAfterMidnightGoesIntoTheNewDaysFile) {
    use_data_directory(*this);
    settings.stamp_date_time = true;
    clock.set(may25(23, 59, 58));
    const LocalTime next_day{2005, 5, 26, 0, 0, 0, 5};
    start_receiving();
    feed("FIRST\r\n");
    feed("A\r\n");
    clock.set(may25(23, 59, 59, 990));
    feed("LATE");
    clock.set(next_day);
    feed("\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(day_file(*this), header_line(may25(23, 59, 58), "Vartu") +
                                   "\r\n2005/05/25,23:59:58,FIRST\r\n2005/05/25,23:59:58,A\r\n");
    EXPECT_EQ(read_file(data_directory(*this) + "/20050526.txt"),
              header_line(next_day, "Vartu") +
                  "\r\n"
                  "2005/05/25,23:59:59,LATE\r\n");
    EXPECT_EQ(events.data_files_made.back(), data_directory(*this) + "/20050526.txt");
}

}  // namespace
}  // namespace sorvanta
