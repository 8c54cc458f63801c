// SPDX-License-Identifier: GPL-3.0-or-later
// The day's data file stays open between the loop's passes. Whatever happens to it meanwhile,
// records reach the file at today's path within a second, none is lost, and the file is let go
// when its turn is over: at the next day's or hour's file, STOP, END and a pulled adapter.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/data_files.h"
#include "tests/acquisition/loop_fixture.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

using test::may25;
using test::read_file;

// The descriptors of this process that lead to `path` (as the kernel names the file).
int descriptors_of(const std::string& path) {
    const std::string wanted = std::filesystem::weakly_canonical(path).string();
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) {
        return -1;
    }
    while (const dirent* entry = ::readdir(fds)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == wanted) {
            ++count;
        }
    }
    ::closedir(fds);
    return count;
}

class KeptFile : public testing::Test, public test::LoopFixture {
  public:
    const std::string path = dir.file("20050525.txt");
    const std::string away = dir.file("away.txt");
};

// Once its path has been looked at, passes within the same second cost no opening of the file:
// it is checked through its descriptor. The next second its path is looked at once more.
TEST_F(KeptFile, StaysOpenAndIsOpenedNoMoreWithinTheSecond) {
    start_receiving();
    feed("FIRST\r\nR1\r\n");
    EXPECT_EQ(descriptors_of(path), 1);
    int opens = files.opens;
    feed("R2\r\n");
    EXPECT_EQ(files.opens, opens + 1);  // the look at its path, for this second
    opens = files.opens;
    feed("R3\r\n");
    feed("R4\r\n");
    EXPECT_EQ(files.opens, opens);
    clock.set(may25(10, 0, 1));
    feed("R5\r\n");
    feed("R6\r\n");
    EXPECT_EQ(files.opens, opens + 1);
    EXPECT_EQ(descriptors_of(path), 1);
    EXPECT_EQ(read_file(path), header() + "FIRST\r\nR1\r\nR2\r\nR3\r\nR4\r\nR5\r\nR6\r\n");
}

// Something happens to today's file between two passes. From the next second on (at once for
// what fstat sees), records go to a regular file at today's path, made with its header; those
// of the second before may still reach the file where it went, and none is lost or doubled.
struct MishapCase {
    const char* name;
    std::function<void(KeptFile&)> happen;
    // Bytes of the file at today's path once the run is over, and of the file moved away
    // (empty: there is none).
    std::string at_path;
    std::string moved_away;
    std::vector<std::string> messages;
};

void PrintTo(const MishapCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptFileMishap : public KeptFile, public testing::WithParamInterface<MishapCase> {};

TEST_P(KeptFileMishap, RecordsGoOnInTodaysFileWithinASecond) {
    const MishapCase& mishap = GetParam();
    start_receiving();
    feed("FIRST\r\nR1\r\n");
    feed("R2\r\n");  // its path has been looked at this second
    mishap.happen(*this);
    feed("R3\r\n");  // the same second
    clock.set(may25(10, 0, 1));
    feed("R4\r\n");
    if (std::filesystem::is_fifo(path)) {
        std::filesystem::remove(path);
    }
    feed("R5\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(read_file(path), mishap.at_path);
    EXPECT_EQ(std::filesystem::exists(away) ? read_file(away) : "", mishap.moved_away);
    EXPECT_EQ(events.messages, mishap.messages);
    EXPECT_TRUE(loop().kept().empty());
}

const std::string kHeader = header_line(may25(10, 0, 0), "Vartu") + "\r\n";
const std::string kHeaderAt1 = header_line(may25(10, 0, 1), "Vartu") + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Mishaps, KeptFileMishap,
    testing::Values(
        // Renamed: still linked, so only its path tells, in the next second.
        MishapCase{"Renamed",
                   [](KeptFile& f) { std::filesystem::rename(f.path, f.away); },
                   kHeaderAt1 + "R4\r\nR5\r\n",
                   kHeader + "FIRST\r\nR1\r\nR2\r\nR3\r\n",
                   {}},
        // Deleted: no longer linked, which fstat tells at once.
        MishapCase{"Deleted",
                   [](KeptFile& f) { std::filesystem::remove(f.path); },
                   kHeader + "R3\r\nR4\r\nR5\r\n",
                   "",
                   {}},
        // Moved away and a FIFO put in its place: nothing goes into the FIFO; R4 is kept, and
        // reaches the regular file made once the FIFO is gone, before R5.
        MishapCase{"ReplacedByAFifo",
                   [](KeptFile& f) {
                       std::filesystem::rename(f.path, f.away);
                       ASSERT_EQ(::mkfifo(f.path.c_str(), 0600), 0);
                   },
                   kHeaderAt1 + "R4\r\nR5\r\n",
                   kHeader + "FIRST\r\nR1\r\nR2\r\nR3\r\n",
                   {"Data file output error.  6"}}),
    test::case_name<MishapCase>);

// Another writer appends to the file, or cuts it short: fstat sees the length the channel did
// not leave, and the record starts on a line of its own after what the file holds then.
TEST_F(KeptFile, ALengthNotLeftByTheChannelIsLookedAtAfresh) {
    start_receiving();
    feed("FIRST\r\nR1\r\n");
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "note", 4), 4);
        ::close(fd);
    }
    feed("R2\r\n");
    EXPECT_EQ(read_file(path), header() + "FIRST\r\nR1\r\nnote\r\nR2\r\n");
}

// The file's turn is over: it is closed, and nothing of the program holds it any more.
struct LetGoCase {
    const char* name;
    std::function<void(KeptFile&)> end_its_turn;
};

void PrintTo(const LetGoCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptFileLetGo : public KeptFile, public testing::WithParamInterface<LetGoCase> {};

TEST_P(KeptFileLetGo, IsClosed) {
    start_receiving();
    feed("FIRST\r\nR1\r\n");
    ASSERT_EQ(descriptors_of(path), 1);
    GetParam().end_its_turn(*this);
    EXPECT_EQ(descriptors_of(path), 0);
    EXPECT_EQ(read_file(path), header() + "FIRST\r\nR1\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, KeptFileLetGo,
    testing::Values(LetGoCase{"Stop", [](KeptFile& f) { ASSERT_TRUE(f.stop()); }},
                    LetGoCase{"End", [](KeptFile& f) { f.end(); }},
                    // The session asks for the files to be synced when the adapter is pulled.
                    LetGoCase{"PulledAdapter", [](KeptFile& f) { f.loop().sync_files(); }},
                    LetGoCase{"NextDay",
                              [](KeptFile& f) {
                                  f.clock.set(LocalTime{2005, 5, 26, 0, 0, 0, 0});
                                  f.feed("N1\r\n");
                                  EXPECT_EQ(descriptors_of(f.dir.file("20050526.txt")), 1);
                              }},
                    LetGoCase{"FailedWrite",
                              [](KeptFile& f) {
                                  f.files.disk_full = true;
                                  f.feed("R2\r\n");
                                  EXPECT_EQ(f.loop().kept().size(), 1u);
                              }}),
    test::case_name<LetGoCase>);

// Hourly files: the full hour closes the hour's file and opens the next.
TEST_F(KeptFile, TheFullHourTakesTheNextHoursFile) {
    settings.file_span = FileSpan::kHourly;
    clock.set(may25(10, 59, 59, 900));
    start_receiving();
    feed("FIRST\r\nR1\r\n");
    const std::string ten = dir.file("20050525_10.txt");
    const std::string eleven = dir.file("20050525_11.txt");
    EXPECT_EQ(descriptors_of(ten), 1);
    clock.set(may25(11, 0, 0));
    feed("R2\r\n");
    EXPECT_EQ(descriptors_of(ten), 0);
    EXPECT_EQ(descriptors_of(eleven), 1);
    ASSERT_TRUE(stop());
    EXPECT_EQ(read_file(ten), header_line(may25(10, 59, 59), "Vartu") + "\r\nFIRST\r\nR1\r\n");
    EXPECT_EQ(read_file(eleven), header_line(may25(11, 0, 0), "Vartu") + "\r\nR2\r\n");
    EXPECT_EQ(descriptors_of(eleven), 0);
}

}  // namespace
}  // namespace sorvanta
