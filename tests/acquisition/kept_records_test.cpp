// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "acquisition/data_channel.h"
#include "acquisition/kept_records.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using test::may25;

// When the records' lines ended, unless a test says otherwise.
const LocalTime kAt = may25(10, 0, 0);

class Kept : public testing::Test {
  protected:
    Kept() : channel(files) {}

    // Writes what is kept into the file and returns the failure.
    int flush(KeptRecords& kept) {
        EXPECT_EQ(channel.open_for_append(path), 0);
        const int failure = kept.write_to(channel, [](const LocalTime&) { return true; });
        channel.close();
        return failure;
    }

    test::TempDir dir;
    std::string path = dir.file("f.txt");
    test::FaultyFileSystem files;
    DataChannel channel;
};

TEST_F(Kept, WritesOldestFirst) {
    KeptRecords kept;
    EXPECT_FALSE(kept.keep("a", kAt));
    EXPECT_FALSE(kept.keep("bb", kAt));
    EXPECT_EQ(kept.memory(), KeptRecords::memory_of("a") + KeptRecords::memory_of("bb"));
    EXPECT_EQ(flush(kept), 0);
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(kept.memory(), 0u);
    EXPECT_EQ(test::read_file(path), "a\r\nbb\r\n");
}

// Records go out only as long as they belong to the open file; the rest wait for theirs.
TEST_F(Kept, WriteStopsAtTheFirstRecordOfAnotherFile) {
    KeptRecords kept;
    (void)kept.keep("a", may25(10, 59, 59));
    (void)kept.keep("b", may25(10, 59, 59, 999));
    (void)kept.keep("c", may25(11, 0, 0));
    (void)kept.keep("d", may25(10, 59, 59));  // the clock set back: it waits its turn
    EXPECT_EQ(channel.open_for_append(path), 0);
    EXPECT_EQ(kept.write_to(channel, [](const LocalTime& ended) { return ended.hour == 10; }), 0);
    channel.close();
    EXPECT_EQ(test::read_file(path), "a\r\nb\r\n");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.oldest_ended(), may25(11, 0, 0));
    EXPECT_EQ(kept.memory(), KeptRecords::memory_of("c") + KeptRecords::memory_of("d"));
}

TEST_F(Kept, WriteStopsAtTheFirstFailureKeepingTheRest) {
    KeptRecords kept;
    (void)kept.keep("one", kAt);
    (void)kept.keep("two", kAt);
    (void)kept.keep("three", kAt);
    files.bytes_before_full = 7;  // "one\r\n" and part of "two"
    EXPECT_EQ(flush(kept), ENOSPC);
    EXPECT_EQ(kept.size(), 2u);
    files.bytes_before_full = -1;
    EXPECT_EQ(flush(kept), 0);
    EXPECT_EQ(test::read_file(path), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(Kept, PastTheLimitTheOldestGoTellingOncePerSpell) {
    // Room for two records of three bytes.
    KeptRecords kept(2 * KeptRecords::memory_of("aaa"));
    EXPECT_FALSE(kept.keep("aaa", kAt));
    EXPECT_FALSE(kept.keep("bbb", kAt));
    EXPECT_TRUE(kept.keep("ccc", kAt));   // drops aaa: told
    EXPECT_FALSE(kept.keep("ddd", kAt));  // drops bbb: already told
    EXPECT_EQ(kept.dropped(), 2u);
    EXPECT_EQ(kept.memory(), 2 * KeptRecords::memory_of("aaa"));
    EXPECT_EQ(flush(kept), 0);
    EXPECT_EQ(test::read_file(path), "ccc\r\nddd\r\n");

    // Emptied: the next spell of drops is reported again.
    (void)kept.keep("eee", kAt);
    (void)kept.keep("fff", kAt);
    EXPECT_TRUE(kept.keep("ggg", kAt));
}

TEST_F(Kept, NewestRecordStaysEvenWhenLargerThanTheLimit) {
    KeptRecords kept(KeptRecords::memory_of("ab"));
    (void)kept.keep("ab", kAt);
    EXPECT_TRUE(kept.keep("longer than the limit", kAt));
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(flush(kept), 0);
    EXPECT_EQ(test::read_file(path), "longer than the limit\r\n");
}

// The bound is on memory, not text: an empty record takes room too, and a record kept with
// spare room (a buffer that grew while the line came in) counts what it holds of the heap.
TEST_F(Kept, MemoryOfEmptyAndLongRecordsCountsAgainstTheLimit) {
    EXPECT_GE(KeptRecords::memory_of(""), sizeof(std::string));
    const std::string long_record(1000, 'x');
    EXPECT_GT(KeptRecords::memory_of(long_record), long_record.size() + sizeof(std::string));

    KeptRecords kept(10 * KeptRecords::memory_of(""));
    for (int i = 0; i < 1000; ++i) {
        (void)kept.keep("", kAt);
    }
    EXPECT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.dropped(), 990u);

    // A record keeps no more room than its text needs.
    std::string roomy = "short";
    roomy.reserve(4096);
    KeptRecords one;
    (void)one.keep(roomy, kAt);
    EXPECT_EQ(one.memory(), KeptRecords::memory_of("short"));
}

}  // namespace
}  // namespace sorvanta
