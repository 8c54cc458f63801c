// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the disk and the data directory while the instrument streams lines at full speed:
// the records written during the fault are kept and reach the files, in order and once, when
// the fault is gone, and the program goes on receiving.

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/data_files.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

constexpr int kLines = 1500;
constexpr int kFaultFrom = 500;  // the fault begins once this record is shown
constexpr int kFaultTo = 1000;   // and ends once this one is shown

class FileFault : public test::ReliabilityTest {
  public:
    // The records of a day file the fault took away with it.
    std::vector<std::string> taken_away;
};

struct FaultCase {
    const char* name;
    std::function<void(FileFault&)> begin, end;
    // Shown for every record completed while the fault lasts.
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FileFaults : public FileFault, public testing::WithParamInterface<FaultCase> {};

TEST_P(FileFaults, RecordsOfTheSpellReachTheFileInOrderOnceItEnds) {
    const FaultCase& fault = GetParam();
    // In three parts, each taken whole before the next is sent: records kFaultFrom + 1 to
    // kFaultTo, and they alone, meet the fault, however the reads of the line fall.
    start_run()
        .feed(std::string(test::kPreamble) + test::numbered_lines("L", 1, kFaultFrom))
        .until_shown_last(test::numbered("L", kFaultFrom))
        .act([&] { fault.begin(*this); })
        .feed(test::numbered_lines("L", kFaultFrom + 1, kFaultTo))
        .until_shown_last(test::numbered("L", kFaultTo))
        .act([&] { fault.end(*this); })
        .feed(test::numbered_lines("L", kFaultTo + 1, kLines))
        .until_shown_last(test::numbered("L", kLines))
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    const test::FilesOnDisk on_disk = disk();
    EXPECT_EQ(on_disk.problem, "");
    std::vector<std::string> records = taken_away;
    records.insert(records.end(), on_disk.records.begin(), on_disk.records.end());
    const auto expected = test::after_first(test::numbered_records("L", 1, kLines));
    EXPECT_EQ(test::first_difference(expected, records), "");
    EXPECT_EQ(on_disk.names, std::vector<std::string>{"20050525.txt"});

    // Every record of the spell met the same failure: one box.
    EXPECT_EQ(events.messages, std::vector<std::string>{fault.message});
    // Raised by the spell's first records, which the loop keeps, and says so.
    ASSERT_EQ(events.informative_texts.size(), 1u);
    EXPECT_NE(events.informative_texts.front().find(" kept in memory; "), std::string::npos)
        << events.informative_texts.front();
    EXPECT_TRUE(session.kept().empty());
    EXPECT_EQ(session.kept().dropped(), 0u);
    EXPECT_EQ(phase(), SessionPhase::kStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileFaults,
    testing::Values(
        FaultCase{"DiskFullThenFreeAgain", [](FileFault& f) { f.files.disk_full = true; },
                  [](FileFault& f) { f.files.disk_full = false; }, "Data file output error.  28"},
        // The user removes the directory with the day's file in it, then makes it again: the
        // records that had been written went with the file; the rest go into a new one.
        FaultCase{"DataDirectoryRemovedThenMadeAgain",
                  [](FileFault& f) {
                      std::string problem;
                      f.taken_away = test::records_of(test::read_file(f.day_file()), problem);
                      EXPECT_EQ(problem, "");
                      std::filesystem::remove_all(f.data.path());
                  },
                  [](FileFault& f) { std::filesystem::create_directory(f.data.path()); },
                  "Data file output error.  2"},
        // Root may write to any file, so the refusal comes from the file-system seam. The file
        // kept open takes records whatever its permissions say; an editor saves a copy of it in
        // its place, which its path tells in the next second, and the copy is refused.
        FaultCase{
            "DayFileReadOnlyThenWritable",
            [](FileFault& f) {
                const std::string copy = f.data.file("copy.txt");
                std::filesystem::copy_file(f.day_file(), copy);
                std::filesystem::rename(copy, f.day_file());
                f.clock.set(test::may25(10, 0, 1));
                f.files.refuse_open = [day = f.day_file()](const std::string& path, int flags) {
                    return path == day && (flags & O_ACCMODE) != O_RDONLY ? EACCES : 0;
                };
            },
            [](FileFault& f) { f.files.refuse_open = nullptr; }, "Unable to open data file1.  13"}),
    test::case_name<FaultCase>);

// The day changes while the disk is full: the new day's file cannot get its header then, and
// must not be left without one once there is space again.
TEST_F(FileFault, DiskFullAcrossMidnightLeavesTheNewDaysFileItsHeader) {
    const LocalTime next_day{2005, 5, 26, 0, 0, 1, 0};
    clock.set(test::may25(23, 59, 59));
    start_run()
        .feed(std::string(test::kPreamble) + test::numbered_lines("L", 1, 5))
        .until_shown_last("L000005")
        .act([&] {
            files.disk_full = true;
            clock.set(next_day);
        })
        .feed(test::numbered_lines("L", 6, 6))
        .until_shown_last("L000006")
        .feed(test::numbered_lines("L", 7, 7))
        .until_shown_last("L000007")
        .act([&] { files.disk_full = false; })
        .feed(test::numbered_lines("L", 8, 8))
        .until_shown_last("L000008")
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(test::read_file(data.file("20050525.txt")),
              header_line(test::may25(23, 59, 59), "Vartu") + "\r\nFIRST\r\n" +
                  test::numbered_lines("L", 1, 5));
    EXPECT_EQ(test::read_file(data.file("20050526.txt")),
              header_line(next_day, "Vartu") + "\r\n" + test::numbered_lines("L", 6, 8));
    // The day's last record and the new day's header met the same full disk: one spell.
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  28"});
}

}  // namespace
}  // namespace sorvanta
