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

// Reads of the port either side of midnight: each record goes into the file of the moment its
// line ended and is told with that file; a line begun before midnight and ended after it keeps
// the stamp of its first character and goes into the new day's file.
TEST(RecordsAcrossMidnight, AreToldTheFileEachWentTo) {
    test::LoopFixture f;
    f.settings.stamp_date_time = true;
    f.settings.stamp_milliseconds = true;
    f.clock.set(may25(23, 59, 59, 999));
    f.start_receiving();
    f.feed("FIRST\rA\rB");
    f.clock.set(LocalTime{2005, 5, 26, 0, 0, 0, 0});
    f.feed("C\r");
    ASSERT_TRUE(f.stop());

    ASSERT_EQ(f.events.records.size(), 3u);
    EXPECT_EQ(f.events.records[0].data_file, f.dir.file("20050525.txt"));
    EXPECT_EQ(f.events.records[1].data_file, f.dir.file("20050525.txt"));
    EXPECT_EQ(f.events.records[2].data_file, f.dir.file("20050526.txt"));
    EXPECT_NE(read_file(f.dir.file("20050525.txt")).find("\r\n2005/05/25,23:59:59.999,A\r\n"),
              std::string::npos);
    EXPECT_NE(read_file(f.dir.file("20050526.txt")).find("\r\n2005/05/25,23:59:59.999,BC\r\n"),
              std::string::npos);
}

// The clock is read once for a read of the port that begins or ends a line, however many lines
// it brings, and not at all for one that only goes on with a line.
TEST(ClockReads, AreOneForEachReadThatBeginsOrEndsALine) {
    test::LoopFixture f;
    f.settings.stamp_date_time = true;
    int reads = 0;
    f.loop_clock = [&reads] {
        ++reads;
        return may25(10, 0, 0);
    };
    f.start_receiving();
    EXPECT_LE(reads, 1);  // the read that ended the synchronisation went on into the lines
    reads = 0;
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        lines += "LINE\r\n";
    }
    f.feed(lines);
    EXPECT_EQ(reads, 1);
    reads = 0;
    for (int i = 0; i < 10; ++i) {
        f.feed("LINE\r\n");
    }
    EXPECT_EQ(reads, 10);
    reads = 0;
    f.feed("BEGUN");
    f.feed(" GOING ON");
    f.feed(" ENDED\r\n");
    EXPECT_EQ(reads, 2);
    ASSERT_TRUE(f.stop());
    EXPECT_EQ(f.events.records.size(), 111u);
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
