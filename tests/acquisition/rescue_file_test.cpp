// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acquisition/kept_records.h"
#include "acquisition/rescue_file.h"
#include "tests/support/case_name.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using test::may25;
using test::read_file;

// Every field named, in order.
RescueOutcome expected_outcome(std::size_t rescued, std::size_t lost, std::string path, int failure,
                               std::string why) {
    // The values go in by position, so the parameters must stay in the order of RescueOutcome's
    // members. The two counts come first and have the same type: swapped at a call, they would
    // still compile and only the comparison would tell.
    return {rescued, lost, std::move(path), failure, std::move(why)};
}

// A null pointer stands for a variable that is not set. XDG_DATA_HOME gets only /sorvanta added,
// HOME gets /.local/share/sorvanta, and a relative HOME gives no directory, just as an unset one
// does.
TEST(RescueDirectory, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg_data_home;
        const char* home;
        const char* directory;
    } cases[] = {
        {"/data/u", "/home/u", "/data/u/sorvanta"},
        {nullptr, "/home/u", "/home/u/.local/share/sorvanta"},
        {"", "/home/u", "/home/u/.local/share/sorvanta"},
        // A relative XDG_DATA_HOME is not to be used.
        {"relative/data", "/home/u", "/home/u/.local/share/sorvanta"},
        {"/data/u", nullptr, "/data/u/sorvanta"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so an unset variable is swapped for
        // a word before the trace is put together.
        SCOPED_TRACE(std::string(c.xdg_data_home ? c.xdg_data_home : "(unset)") + ", " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(rescue_directory(c.xdg_data_home, c.home), c.directory);
    }
}

TEST(RescueFileNames, CarryTheDateAndTimeAndACopyNumberAfterTheFirst) {
    EXPECT_EQ(rescue_file_name(may25(10, 0, 0)), "kept-20050525_100000.txt");
    // Single digits are padded to two places, and the 999 milliseconds leave no mark on the name.
    // Two rescues within one second therefore start from the same name, which is what the copy
    // number is for.
    EXPECT_EQ(rescue_file_name(LocalTime{2026, 1, 2, 3, 4, 5, 999}), "kept-20260102_030405.txt");
    EXPECT_EQ(rescue_file_name(may25(23, 59, 59), 2), "kept-20050525_235959-2.txt");
    EXPECT_EQ(rescue_file_name(may25(23, 59, 59), 100), "kept-20050525_235959-100.txt");
}

// Three kept records and a user data directory that does not exist yet, under a temporary one.
class RescueFile : public testing::Test {
  protected:
    // Nothing is made on the disk here, so a test that needs the directory or a file to stand
    // there beforehand has to make it itself.
    RescueFile() {
        // The third record has no text. It still has to come out as a line of its own and count as
        // a record, which is why the outcomes below speak of three.
        for (const char* record : {"R1", "2005/05/25,10:00:00,R2", ""}) {
            (void)kept.keep(record, may25(9, 59, 0));
        }
    }

    // The moment is fixed, so repeated calls ask for the same first name. A test that needs a
    // fault passes its own file system; the others write through the real one.
    [[nodiscard]] RescueOutcome rescue(FileSystem& through = posix_file_system()) const {
        return rescue_records(directory, kept, may25(10, 0, 0), through);
    }
    // The path expected for a given copy. It has to use the same moment as rescue(), or the two
    // would name different files.
    [[nodiscard]] std::string file(int copy = 1) const {
        return directory + "/" + rescue_file_name(may25(10, 0, 0), copy);
    }

    // Declared before directory, whose initialiser calls home.file(): members are initialised in
    // the order they are declared.
    test::TempDir home;
    // Neither share nor sorvanta exists at first, so a rescue has two levels to make.
    std::string directory = home.file("share/sorvanta");
    KeptRecords kept;
    // Each record is followed by its line end, 4 + 24 + 2 = 30 bytes in all; the last pair on its
    // own is the record without text.
    static constexpr const char* kLines = "R1\r\n2005/05/25,10:00:00,R2\r\n\r\n";
};

TEST_F(RescueFile, HoldsTheRecordsInOrderInAPrivateDirectoryMadeForIt) {
    const RescueOutcome outcome = rescue();

    EXPECT_EQ(outcome, expected_outcome(3, 0, file(), 0, ""));
    EXPECT_EQ(read_file(file()), kLines);
    // Records written to it are kept all the same: they never reached a data file.
    EXPECT_EQ(kept.size(), 3u);
    struct stat info {};
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    // The mask 077 picks out the permissions of group and others. Only those must be clear, so the
    // check holds whatever the umask takes from the owner's bits.
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
    // The parent made on the way has to be as private as the directory itself.
    ASSERT_EQ(::stat(home.file("share").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
}

TEST_F(RescueFile, NothingKeptMakesNothing) {
    const RescueOutcome outcome = rescue_records(directory, KeptRecords(), may25(10, 0, 0));
    EXPECT_EQ(outcome, RescueOutcome{});
    EXPECT_EQ(rescue_report(outcome), "");
    // share is the topmost directory a rescue would make, so its absence shows that the one below
    // it was not made either.
    EXPECT_FALSE(std::filesystem::exists(home.file("share")));
}

// Whatever stands at the name already is left as it is, and the records go to the next name.
struct TakenCase {
    const char* name;
    // Puts something at the first name a rescue would take; home gives the links a place to point
    // to.
    std::function<void(const std::string& at, const test::TempDir& home)> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const TakenCase& c, std::ostream* os) {
    *os << c.name;
}

class RescueFileNameTaken : public RescueFile, public testing::WithParamInterface<TakenCase> {};

TEST_P(RescueFileNameTaken, RecordsGoToTheNextNameLeavingItAlone) {
    // Made beforehand, since something has to stand at the name before the rescue runs.
    std::filesystem::create_directories(directory);
    const std::string elsewhere = home.file("elsewhere.txt");
    // The target of the LinkToAFile case: records written through the link would change this text.
    test::write_file(elsewhere, "someone else's\r\n");
    GetParam().make(file(), home);
    // symlink_status looks at the link itself, where status would follow it and report the target,
    // or nothing at all for a dangling link.
    const auto before = std::filesystem::symlink_status(file()).type();

    const RescueOutcome outcome = rescue();

    EXPECT_EQ(outcome, expected_outcome(3, 0, file(2), 0, ""));
    EXPECT_EQ(read_file(file(2)), kLines);
    EXPECT_EQ(std::filesystem::symlink_status(file()).type(), before);
    EXPECT_EQ(read_file(elsewhere), "someone else's\r\n");
    // Opening a dangling link with O_CREAT alone creates its target, so this file would appear if
    // the link had been followed.
    EXPECT_FALSE(std::filesystem::exists(home.file("planted.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Standing, RescueFileNameTaken,
    testing::Values(
        TakenCase{"EarlierRescue", [](const std::string& at,
                                      const test::TempDir&) { test::write_file(at, "R0\r\n"); }},
        TakenCase{"LinkToAFile",
                  [](const std::string& at, const test::TempDir& home) {
                      std::filesystem::create_symlink(home.file("elsewhere.txt"), at);
                  }},
        TakenCase{"LinkToNothing",
                  [](const std::string& at, const test::TempDir& home) {
                      // planted.txt is never made by the test, so a check that follows links would
                      // take this name for a free one.
                      std::filesystem::create_symlink(home.file("planted.txt"), at);
                  }},
        // Opening a FIFO for writing would wait for a reader for ever.
        TakenCase{"Fifo", [](const std::string& at,
                             const test::TempDir&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        TakenCase{"Directory",
                  [](const std::string& at, const test::TempDir&) {
                      // A directory cannot be opened for writing, yet it must count as a name
                      // already taken and not as a failure that loses the records.
                      std::filesystem::create_directory(at);
                  }}),
    test::case_name<TakenCase>);

// The kept records are not used up by a rescue, so each of the three files holds all of them.
TEST_F(RescueFile, EndsWithinOneSecondGetFilesOfTheirOwn) {
    EXPECT_EQ(rescue().path, file());
    EXPECT_EQ(rescue().path, file(2));
    EXPECT_EQ(rescue().path, file(3));
    for (int copy = 1; copy <= 3; ++copy) {
        EXPECT_EQ(read_file(file(copy)), kLines);
    }
}

// Where no file can be had, every record is counted lost, with the reason.
TEST_F(RescueFile, RecordsWithNoFileToGoToAreCountedLostWithTheReason) {
    // A regular file as a parent makes creating the directory below it fail with ENOTDIR.
    test::write_file(home.file("share"), "a file where the directory would go");
    RescueOutcome outcome = rescue();
    EXPECT_EQ(outcome, expected_outcome(0, 3, "", ENOTDIR,
                                        home.file("share/sorvanta") + ": Not a directory"));
    EXPECT_EQ(rescue_report(outcome),
              "sorvanta: 3 records that could not be written to the data files were lost: " +
                  home.file("share/sorvanta") + ": Not a directory");

    // The reason here is a sentence of its own instead of a path with the system's error text,
    // though failure still carries an errno value.
    outcome = rescue_records("", kept, may25(10, 0, 0));
    EXPECT_EQ(outcome.failure, ENOENT);
    EXPECT_EQ(outcome.lost, 3u);
    EXPECT_EQ(outcome.why, "no directory for them: neither XDG_DATA_HOME nor HOME names one");

    // A permission refused, which root never meets.
    std::filesystem::remove(home.file("share"));
    // With the blocking file gone the directories can be made, so this time it is the opening of
    // the file that fails.
    test::FaultyFileSystem refusing;
    // The returned value is the errno the open fails with. The reason below names the first copy:
    // a refused permission ends the search, where a name already taken would move it on to the
    // next.
    refusing.refuse_open = [](const std::string&, int) { return EACCES; };
    outcome = rescue(refusing);
    EXPECT_EQ(outcome, expected_outcome(0, 3, "", EACCES, file() + ": Permission denied"));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(RescueFile, DiskFullPartWayKeepsTheWholeRecordsThatGotOut) {
    // Records large enough to go out in more than one write.
    KeptRecords large;
    std::vector<std::string> records;
    for (char c : {'a', 'b', 'c'}) {
        // Builds a string of 40000 times the character c, so each record can be told from the
        // others by its letter.
        records.emplace_back(40000, c);
        (void)large.keep(records.back(), may25(9, 59, 0));
    }
    const std::string first_two = records[0] + "\r\n" + records[1] + "\r\n";
    test::FaultyFileSystem filling;
    // Two records with their line ends take 2 x 40002 = 80004 bytes, so the disk fills 100 bytes
    // into the third.
    filling.bytes_before_full = static_cast<long>(first_two.size()) + 100;

    const RescueOutcome outcome = rescue_records(directory, large, may25(10, 0, 0), filling);

    EXPECT_EQ(outcome,
              expected_outcome(2, 1, file(), ENOSPC, file() + ": No space left on device"));
    // The 100 bytes of the third record that fitted must be gone again, so that the file ends with
    // a whole record and its line end.
    EXPECT_EQ(read_file(file()), first_two);
    EXPECT_EQ(rescue_report(outcome),
              "sorvanta: 2 records that could not be written to the data files went to " + file() +
                  "; 1 more was lost: " + file() + ": No space left on device");
}

// A nearly full disk: the file takes every record that fits, in order, and the line says how
// many went there and how many were lost, whether the file system writes what it has room for
// of a write or refuses a write it has no room for whole.
struct NearlyFullCase {
    const char* name;
    // Sets how many bytes fit. Which member of the file system it sets decides what happens to the
    // write that goes beyond them.
    void (*room)(test::FaultyFileSystem& files, long bytes);
};

void PrintTo(const NearlyFullCase& c, std::ostream* os) {
    *os << c.name;
}

class RescueFileOnANearlyFullDisk : public RescueFile,
                                    public testing::WithParamInterface<NearlyFullCase> {};

TEST_P(RescueFileOnANearlyFullDisk, TakesTheRecordsThatFit) {
    KeptRecords many;
    std::string lines;
    for (int i = 1; i <= 2996; ++i) {
        // Adding to 100000 keeps the number at six digits up to 102996, so each record takes 26
        // characters and 28 bytes with its line end.
        const std::string record = "2005/05/25,10:00:00," + std::to_string(100000 + i);
        (void)many.keep(record, may25(9, 59, 0));
        // Only the first 80 records are expected in the file: 80 x 28 = 2240 bytes, and with 14
        // more there is room for 2254. The other 2996 - 80 = 2916 are lost.
        if (i <= 80) {
            lines += record + "\r\n";
        }
    }
    test::FaultyFileSystem nearly_full;
    // Room for 80 records and half of the next.
    GetParam().room(nearly_full, static_cast<long>(lines.size()) + 14);

    // Where a write that does not fit is refused whole, nothing of it reaches the file, so all 80
    // records can get in only through writes small enough for the room that is left.
    const RescueOutcome outcome = rescue_records(directory, many, may25(10, 0, 0), nearly_full);

    EXPECT_EQ(outcome,
              expected_outcome(80, 2916, file(), ENOSPC, file() + ": No space left on device"));
    EXPECT_EQ(read_file(file()), lines);
    EXPECT_EQ(rescue_report(outcome),
              "sorvanta: 80 records that could not be written to the data files went to " + file() +
                  "; 2916 more were lost: " + file() + ": No space left on device");
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, RescueFileOnANearlyFullDisk,
    testing::Values(NearlyFullCase{"WritesWhatFits",
                                   [](test::FaultyFileSystem& files, long bytes) {
                                       files.bytes_before_full = bytes;
                                   }},
                    NearlyFullCase{"RefusesAWriteThatDoesNotFit",
                                   [](test::FaultyFileSystem& files, long bytes) {
                                       files.space_left = bytes;
                                   }}),
    test::case_name<NearlyFullCase>);

TEST_F(RescueFile, DiskFullFromTheStartLeavesNoEmptyFile) {
    test::FaultyFileSystem full;
    full.disk_full = true;
    const RescueOutcome outcome = rescue(full);
    // The reason names the file that was tried, while the outcome's path stays empty because no
    // file is left to point to.
    EXPECT_EQ(outcome, expected_outcome(0, 3, "", ENOSPC, file() + ": No space left on device"));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

// The line that names the file comes after the records, the file's name and the names of the
// directories made for it are on the disk: a power cut after it leaves the file whole.
TEST_F(RescueFile, IsOnTheDiskWithItsNameWhenItIsNamed) {
    // No fault is set: this file system is here only for its note of each sync, with the path and
    // the size at that moment.
    test::FaultyFileSystem noting;
    const RescueOutcome outcome = rescue(noting);

    ASSERT_EQ(outcome, expected_outcome(3, 0, file(), 0, ""));
    const auto data = noting.syncs_of(file());
    ASSERT_EQ(data.size(), 1u);
    // The size noted is that of the whole content, 30 bytes, so the one sync came after the last
    // record was written. A sync made earlier would have noted less.
    EXPECT_EQ(data[0].size, static_cast<off_t>(std::string_view(kLines).size()));
    // The file's entry, and those of share/sorvanta and share, both made for it.
    for (const std::string& dir : {directory, home.file("share"), home.path()}) {
        // A new name lasts only once the directory that holds it is synced: the file's in
        // sorvanta, sorvanta's in share, and share's in the temporary directory.
        EXPECT_EQ(noting.syncs_of(dir).size(), 1u) << dir;
    }
}

// A sync that fails leaves the records in a file that a power cut may empty or lose: the line
// says they are lost and why, never that they went there, and the file stays for what it holds.
struct UnsyncedCase {
    const char* name;
    void (*fail)(test::FaultyFileSystem& files);
    int failure;
    // A function and not a fixed text, because the paths lie in a temporary directory known only
    // when the test runs.
    std::string (*why)(const std::string& file, const std::string& directory);
};

void PrintTo(const UnsyncedCase& c, std::ostream* os) {
    *os << c.name;
}

class RescueFileNotSynced : public RescueFile, public testing::WithParamInterface<UnsyncedCase> {};

TEST_P(RescueFileNotSynced, CountsTheRecordsLostWithTheReason) {
    test::FaultyFileSystem failing;
    GetParam().fail(failing);

    const RescueOutcome outcome = rescue(failing);

    const std::string why = GetParam().why(file(), directory);
    // The outcome gives no path and counts all three as lost although the file holds them, as the
    // last check shows; the path appears only inside the reason.
    EXPECT_EQ(outcome, expected_outcome(0, 3, "", GetParam().failure, why));
    EXPECT_EQ(rescue_report(outcome),
              "sorvanta: 3 records that could not be written to the data files were lost: " + why);
    EXPECT_EQ(read_file(file()), kLines);
}

INSTANTIATE_TEST_SUITE_P(
    Syncs, RescueFileNotSynced,
    testing::Values(
        UnsyncedCase{"FileData",
                     [](test::FaultyFileSystem& files) { files.data_sync_failure = EIO; }, EIO,
                     [](const std::string& file, const std::string&) {
                         return file +
                                " may hold them but could not be put on the disk: Input/output "
                                "error";
                     }},
        UnsyncedCase{"DirectoryEntries",
                     [](test::FaultyFileSystem& files) { files.directory_sync_failure = EIO; }, EIO,
                     [](const std::string& file, const std::string& directory) {
                         // Two paths appear here: the file that may hold the records, and the
                         // directory whose sync failed.
                         return file +
                                " may hold them but its name could not be put on the disk: " +
                                directory + ": Input/output error";
                     }},
        UnsyncedCase{"DirectoryNotOpened",
                     [](test::FaultyFileSystem& files) {
                         // Only an open with O_DIRECTORY is refused, and 0 lets any other through.
                         // The file is thus written as usual, and the failure comes when its
                         // directory is opened to be synced.
                         files.refuse_open = [](const std::string&, int flags) {
                             return (flags & O_DIRECTORY) != 0 ? EACCES : 0;
                         };
                     },
                     EACCES,
                     [](const std::string& file, const std::string& directory) {
                         return file +
                                " may hold them but its name could not be put on the disk: " +
                                directory + ": Permission denied";
                     }}),
    test::case_name<UnsyncedCase>);

// The outcomes are made up by hand, so no file is touched. The noun follows the count named first,
// the rescued records or, if there are none, the lost ones; "was" or "were" follows the number
// lost.
TEST(RescueReport, SaysHowManyRecordsWentWhere) {
    struct Case {
        RescueOutcome outcome;
        const char* line;
    } cases[] = {
        {expected_outcome(1, 0, "/d/kept.txt", 0, ""),
         "sorvanta: 1 record that could not be written to the data files went to /d/kept.txt"},
        {expected_outcome(2, 0, "/d/kept.txt", 0, ""),
         "sorvanta: 2 records that could not be written to the data files went to /d/kept.txt"},
        {expected_outcome(0, 1, "", EIO, "/d: Input/output error"),
         "sorvanta: 1 record that could not be written to the data files was lost: /d: "
         "Input/output error"},
        {expected_outcome(5, 2, "/d/k.txt", ENOSPC, "full"),
         "sorvanta: 5 records that could not be written to the data files went to /d/k.txt; 2 "
         "more were lost: full"},
        {RescueOutcome{}, ""},
    };
    for (const Case& c : cases) {
        // The reason is taken word for word from why and not worked out from failure: ENOSPC with
        // "full" gives "full".
        EXPECT_EQ(rescue_report(c.outcome), c.line);
    }
}

}  // namespace
}  // namespace sorvanta
