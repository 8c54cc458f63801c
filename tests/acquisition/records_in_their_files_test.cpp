// SPDX-License-Identifier: GPL-3.0-or-later
// Records reach the data file they belong to, and nothing else: not what is put at its name
// behind the program's back, and not the file of a later hour when they were kept through an
// outage.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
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

// --- The file each record is told it went to --------------------------------------------------

// One read of the port brings records of two days: each goes into its own day's file, and is told
// with that file, not with the one the batch opened last.
TEST(RecordsOfOneRead, AreToldTheFileEachWentTo) {
    test::LoopFixture f;
    // Lines ended by CR alone: after the stamp the LF ending the synchronisation renews, the
    // clock is read twice a record, at its first character and at its line end, so the third
    // record is past midnight.
    int reads = 0;
    f.loop_clock = [&reads] {
        return ++reads <= 5 ? may25(23, 59, 59, 999) : LocalTime{2005, 5, 26, 0, 0, 0, 0};
    };
    f.start_receiving();
    f.feed("FIRST\rA\rB\r");
    ASSERT_TRUE(f.stop());

    ASSERT_EQ(f.events.records.size(), 3u);
    EXPECT_EQ(f.events.records[0].data_file, f.dir.file("20050525.txt"));
    EXPECT_EQ(f.events.records[1].data_file, f.dir.file("20050525.txt"));
    EXPECT_EQ(f.events.records[2].data_file, f.dir.file("20050526.txt"));
    EXPECT_NE(read_file(f.dir.file("20050525.txt")).find("\r\nFIRST\r\nA\r\n"), std::string::npos);
    EXPECT_NE(read_file(f.dir.file("20050526.txt")).find("\r\nB\r\n"), std::string::npos);
}

// --- What no data file is, swapped in for today's file -----------------------------------------

class SwappedIn : public testing::Test, public test::LoopFixture {
  public:
    ~SwappedIn() override {
        if (reader >= 0) {
            ::close(reader);
        }
    }

    const std::string path = dir.file("20050525.txt");
    int reader = -1;  // a program reading the FIFO
};

struct SwapCase {
    const char* name;
    std::function<void(SwappedIn&)> swap_in;
};

void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

class SwappedInAfterTheFirstRecord : public SwappedIn,
                                     public testing::WithParamInterface<SwapCase> {};

// Once a record has gone into today's file, the file is moved away and something else is put at
// its name. The records meet one box and are kept, none goes into it, and once a regular file can
// be made there again they reach it, in order.
TEST_P(SwappedInAfterTheFirstRecord, TakesNoRecordAndTheyReachTheNextFile) {
    start_receiving();
    feed("FIRST\r\nR1\r\n");
    std::filesystem::rename(path, dir.file("away.txt"));
    GetParam().swap_in(*this);
    feed("R2\r\nR3\r\n");
    EXPECT_EQ(loop().kept().size(), 2u);
    files.open_instead = nullptr;
    std::filesystem::remove(path);
    feed("R4\r\n");
    stop();

    EXPECT_EQ(read_file(dir.file("away.txt")), header() + "FIRST\r\nR1\r\n");
    EXPECT_EQ(read_file(path), header() + "R2\r\nR3\r\nR4\r\n");
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  6"});
    EXPECT_TRUE(loop().kept().empty());
    if (reader >= 0) {
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO got bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Things, SwappedInAfterTheFirstRecord,
    testing::Values(
        // With a reader, opening it for writing succeeds at once.
        SwapCase{"FifoWithAReader",
                 [](SwappedIn& f) {
                     ASSERT_EQ(::mkfifo(f.path.c_str(), 0600), 0);
                     f.reader = ::open(f.path.c_str(), O_RDONLY | O_NONBLOCK);
                     ASSERT_GE(f.reader, 0);
                 }},
        // The null device, which takes every write and keeps nothing. Only root may make one;
        // elsewhere the file system puts /dev/null itself behind the name.
        SwapCase{"CharacterDevice",
                 [](SwappedIn& f) {
                     if (::mknod(f.path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
                         ASSERT_EQ(errno, EPERM);
                         f.files.open_instead = [path = f.path](const std::string& p, int) {
                             return p == path ? std::string("/dev/null") : std::string();
                         };
                     }
                 }}),
    test::case_name<SwapCase>);

// --- Kept through an outage across the full hour -----------------------------------------------

struct HourCase {
    const char* name;
    bool written_at_end;  // the records still kept are written by END, not by a later record
};

void PrintTo(const HourCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptAcrossTheHour : public testing::Test,
                          public test::LoopFixture,
                          public testing::WithParamInterface<HourCase> {};

// Hourly files, and the disk full from 10:59:51 until after 11:00: every record kept goes into
// the file of the hour its line ended in, the file of 11 made then with its header, once each and
// in order.
TEST_P(KeptAcrossTheHour, EachRecordGoesIntoTheFileOfItsOwnHour) {
    settings.file_span = FileSpan::kHourly;
    clock.set(may25(10, 59, 50));
    const auto at = [this](LocalTime time, std::string_view line) {
        clock.set(time);
        feed(line);
    };
    start_receiving();
    feed("FIRST\r\n");
    feed("R1\r\n");
    files.disk_full = true;
    at(may25(10, 59, 51), "R2\r\n");
    at(may25(10, 59, 59, 999), "R3\r\n");
    at(may25(11, 0, 0), "R4\r\n");
    at(may25(11, 0, 2), "R5\r\n");
    EXPECT_EQ(loop().kept().size(), 4u);
    files.disk_full = false;
    clock.set(may25(11, 0, 5));
    if (GetParam().written_at_end) {
        stop();
        end();
    } else {
        feed("R6\r\n");
        stop();
    }

    EXPECT_EQ(read_file(dir.file("20050525_10.txt")),
              header_line(may25(10, 59, 50), "Vartu") + "\r\nFIRST\r\nR1\r\nR2\r\nR3\r\n");
    EXPECT_EQ(read_file(dir.file("20050525_11.txt")),
              header_line(may25(11, 0, 0), "Vartu") + "\r\nR4\r\nR5\r\n" +
                  (GetParam().written_at_end ? "" : "R6\r\n"));
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  28"});
    EXPECT_TRUE(loop().kept().empty());
}

INSTANTIATE_TEST_SUITE_P(Outages, KeptAcrossTheHour,
                         testing::Values(HourCase{"WrittenByTheNextRecord", false},
                                         HourCase{"WrittenAtEnd", true}),
                         test::case_name<HourCase>);

}  // namespace
}  // namespace sorvanta
