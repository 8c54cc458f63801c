// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/record_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace sorvanta::bench {
namespace {

// Writes small data files into a temporary directory and compares what check_records and
// RecordCounter report with counts worked out by hand. The helpers build the bytes: a header, then
// numbered lines with CR LF, with a stamp in front where a case needs one. The table gives
// check_records a set of files, the number of lines sent and whether stamps are required. The
// remaining tests cover the stamp values and a count taken again as files change.
const std::string kHeader = " Recive Data ,05/05/25,13:46:05,Vartu\r\n";

std::string line(std::uint64_t number) {
    return numbered_line(number) + "\r\n";
}

// The text brings its own CR LF, so the stamp goes in front of a finished line and the result can
// be joined straight to the next one.
std::string stamped(const std::string& stamp, const std::string& text) {
    return stamp + "," + text;
}

TEST(RecordFiles, CheckFindsEveryLineOnceInOrder) {
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        std::uint64_t expected;
        bool stamped;
        std::uint64_t in_order;
        std::uint64_t sync;
        const char* problem;  // a part of it; "" for none
    } cases[] = {
        {"bare lines under a header",
         {{"20050525.txt", kHeader + line(1) + line(2)}},
         2,
         false,
         2,
         0,
         ""},
        {"sync records before the first line",
         {{"20050525.txt", kHeader + "sync\r\nsync\r\n" + line(1)}},
         1,
         false,
         1,
         2,
         ""},
        {"stamped lines over midnight, in the next day's file",
         {{"20050525.txt", kHeader + stamped("2005/05/25,23:59:59.999", line(1))},
          {"20050526.txt", kHeader + stamped("2005/05/26,00:00:00.001", line(2))}},
         2,
         true,
         2,
         0,
         ""},
        {"the program's copy beside the files is no data file",
         {{"sorvanta", "L00000000000000009\r\n"}, {"20050525.txt", kHeader + line(1)}},
         1,
         false,
         1,
         0,
         ""},
        {"a line lost",
         {{"20050525.txt", kHeader + line(1) + line(3)}},
         3,
         false,
         1,
         0,
         "record 2 reads"},
        {"a line twice",
         {{"20050525.txt", kHeader + line(1) + line(1) + line(2)}},
         2,
         false,
         1,
         0,
         "record 2 reads"},
        {"the last lines missing", {{"20050525.txt", kHeader + line(1)}}, 3, false, 1, 0, "1 of 3"},
        {"more lines than sent",
         {{"20050525.txt", kHeader + line(1) + line(2)}},
         1,
         false,
         2,
         0,
         "2 of 1"},
        {"a sync record among the lines",
         {{"20050525.txt", kHeader + line(1) + "sync\r\n" + line(2)}},
         2,
         false,
         1,
         0,
         "record 2 reads \"sync\""},
        {"a stamp missing",
         {{"20050525.txt", kHeader + line(1)}},
         1,
         true,
         0,
         0,
         "without a millisecond stamp"},
        {"a stamp without milliseconds",
         {{"20050525.txt", kHeader + stamped("2005/05/25,23:59:59", line(1))}},
         1,
         true,
         0,
         0,
         "without a millisecond stamp"},
        {"a last line without CR LF",
         {{"20050525.txt", kHeader + line(1) + numbered_line(2)}},
         2,
         false,
         1,
         0,
         "without CR LF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, so that no file of an earlier case is counted in a later one.
        test::TempDir dir;
        for (const auto& [name, bytes] : c.files) {
            test::write_file(dir.file(name), bytes);
        }
        const RecordCheck check = check_records(dir.path(), c.expected, c.stamped);
        EXPECT_EQ(check.in_order, c.in_order);
        EXPECT_EQ(check.sync_records, c.sync);
        // An empty string is found in any text, so a case without a problem has to compare for
        // equality; the search below would pass whatever was reported.
        if (*c.problem == '\0') {
            EXPECT_EQ(check.problem, "");
        } else {
            EXPECT_NE(check.problem.find(c.problem), std::string::npos) << check.problem;
        }
    }
}

// Only differences between stamps are compared, because the absolute values of a local time depend
// on the time zone of the machine.
TEST(RecordFiles, StampsReadAsMillisecondsOfLocalTime) {
    test::TempDir dir;
    test::write_file(dir.file("20050525.txt"), kHeader +
                                                   stamped("2005/05/25,23:59:59.999", "sync\r\n") +
                                                   stamped("2005/05/25,23:59:59.999", line(1)) +
                                                   stamped("2005/05/26,00:00:00.001", line(2)) +
                                                   stamped("2005/05/26,00:00:01.000", line(3)));
    const RecordCheck check = check_records(dir.path(), 3, true);
    ASSERT_EQ(check.problem, "");
    // Stops the test here on a wrong size, since the lines below index up to element 2.
    ASSERT_EQ(check.stamp_ms.size(), 3u);  // the sync record's stamp is not a line's
    // One millisecond up to midnight and one after it make 2, so the date has to count as well as
    // the time of day.
    EXPECT_DOUBLE_EQ(check.stamp_ms[1] - check.stamp_ms[0], 2.0);
    EXPECT_DOUBLE_EQ(check.stamp_ms[2] - check.stamp_ms[1], 999.0);
}

// One counter is kept through all the writes, and each count is the total for the directory, not
// what came since the last call.
TEST(RecordFiles, CounterCountsEndedRecordsNotHeaders) {
    test::TempDir dir;
    RecordCounter counter(dir.path());
    EXPECT_EQ(counter.count(), 0u);

    test::write_file(dir.file("20050525.txt"), kHeader + line(1) + "L000");
    EXPECT_EQ(counter.count(), 1u);  // the header is no record, the unended line not yet one
    // The second line now stands whole with its CR LF where only its beginning was, so the total
    // goes from 1 to 2.
    test::write_file(dir.file("20050525.txt"), kHeader + line(1) + line(2));
    EXPECT_EQ(counter.count(), 2u);
    // A new day's file brings a header of its own.
    test::write_file(dir.file("20050526.txt"), kHeader + line(3));
    // This holds a complete numbered line, but its name is not that of a data file, so the total
    // stays at 3.
    test::write_file(dir.file("sorvanta"), line(9));
    EXPECT_EQ(counter.count(), 3u);
    // Asking again with nothing written in between must not count any record twice.
    EXPECT_EQ(counter.count(), 3u);
}

}  // namespace
}  // namespace sorvanta::bench
