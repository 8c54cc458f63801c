// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/data_files.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_listener.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using test::FixedClock;
using test::may25;
using test::read_file;

void append_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(DataFileNames, FollowTheFileInterval) {
    struct Case {
        LocalTime at;
        FileSpan span;
        const char* name;
    } cases[] = {
        {may25(4, 47, 0), FileSpan::kDaily, "20050525.txt"},
        {may25(4, 47, 0), FileSpan::kHourly, "20050525_04.txt"},
        {may25(23, 59, 59), FileSpan::kHourly, "20050525_23.txt"},
        {LocalTime{2026, 1, 2, 0, 0, 0, 0}, FileSpan::kHourly, "20260102_00.txt"},
        {LocalTime{2026, 12, 31, 0, 0, 0, 0}, FileSpan::kDaily, "20261231.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data_file_name(c.at, c.span), c.name);
    }
    // The separator is added whatever the directory ends with.
    EXPECT_EQ(data_file_path("/data", "20050525.txt"), "/data/20050525.txt");
    EXPECT_EQ(data_file_path("/data/", "20050525.txt"), "/data//20050525.txt");
}

TEST(DataFileHeader, ExactText) {
    EXPECT_EQ(header_line(may25(13, 46, 5), "Vartu"), " Recive Data ,05/05/25,13:46:05,Vartu");
    EXPECT_EQ(header_line(LocalTime{2010, 1, 2, 3, 4, 5, 6}, ""),
              " Recive Data ,10/01/02,03:04:05,");
    // The comment goes in unchanged, whatever it holds.
    EXPECT_EQ(header_line(may25(0, 0, 0), "a,b \"日本\";%s"),
              " Recive Data ,05/05/25,00:00:00,a,b \"日本\";%s");
}

// A data directory, the state pointing at it, a fixed clock and a recording listener.
class DataFiles : public testing::Test {
  protected:
    DataFiles() : clock(may25(13, 46, 5)) {
        state.data_directory = dir.path();
        state.comment = "Vartu";
    }

    // open_data_file with every failure told: a spell of one failure is the loop's to count.
    bool open_file() {
        FailureNotices notices(observers);
        return open_data_file(state, data_file, channel(), notices, clock.now(), /*kept=*/0);
    }
    // What the acquisition loop does with one record.
    bool store(const std::string& record) {
        const bool open = open_file();
        if (open) {
            EXPECT_EQ(channel().write_line(record), 0);
        }
        channel().close();
        return open;
    }

    // The data channel of the program as it runs; start_again() is a new start, whose channel
    // has opened no file yet.
    DataChannel& channel() { return *channel_; }
    void start_again() { channel_ = std::make_unique<DataChannel>(files); }

    test::TempDir dir;
    Settings state;
    std::string data_file;  // the file open_data_file chose last
    FixedClock clock;
    test::FaultyFileSystem files;
    test::RecordingListener events;
    SessionObservers observers;
    SessionObservers::Subscription listening = observers.subscribe(events);

  private:
    std::unique_ptr<DataChannel> channel_ = std::make_unique<DataChannel>(files);
};

TEST_F(DataFiles, NewFileHoldsHeaderThenRecordsWithCrLf) {
    ASSERT_TRUE(store("2005/05/25,13:46:05,A"));
    clock.set(may25(13, 47, 0));
    ASSERT_TRUE(store("B"));

    const std::string path = dir.file("20050525.txt");
    EXPECT_EQ(data_file, path);
    EXPECT_EQ(read_file(path),
              " Recive Data ,05/05/25,13:46:05,Vartu\r\n2005/05/25,13:46:05,A\r\nB\r\n");
    // Panel 1 shows the path only when the file is made.
    EXPECT_EQ(events.data_files_made, std::vector<std::string>{path});
    EXPECT_TRUE(events.messages.empty());
    EXPECT_FALSE(channel().is_open());
}

TEST_F(DataFiles, EmptyCommentEndsTheHeaderAtTheThirdComma) {
    state.comment.clear();
    ASSERT_TRUE(store("A"));
    EXPECT_EQ(read_file(dir.file("20050525.txt")), " Recive Data ,05/05/25,13:46:05,\r\nA\r\n");
}

TEST_F(DataFiles, ExistingFileIsAppendedToWithoutASecondHeader) {
    // A second start on the same day.
    const std::string path = dir.file("20050525.txt");
    const std::string before = " Recive Data ,05/05/25,08:00:00,x\r\nold\r\n";
    test::write_file(path, before);
    ASSERT_TRUE(store("new"));
    EXPECT_EQ(read_file(path), before + "new\r\n");
    EXPECT_TRUE(events.data_files_made.empty());
}

// No record stands in a file without its header, whoever emptied the file.
TEST_F(DataFiles, ExistingEmptyFileGetsItsHeaderFirst) {
    const std::string path = dir.file("20050525.txt");
    const std::string head = " Recive Data ,05/05/25,13:46:05,Vartu\r\n";
    struct Case {
        const char* name;
        bool written_before;  // the channel has written the file before it was emptied
    } cases[] = {
        {"found empty at a start", false},
        {"emptied in place after a record", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_again();
        std::filesystem::remove(path);
        if (c.written_before) {
            ASSERT_TRUE(store("earlier"));
        }
        test::write_file(path, "");
        events.data_files_made.clear();
        ASSERT_TRUE(store("new"));
        EXPECT_EQ(read_file(path), head + "new\r\n");
        // It was there already, so panel 1 is left as it was.
        EXPECT_TRUE(events.data_files_made.empty());
        EXPECT_TRUE(events.messages.empty());
    }

    // No room for the header: reported, and the empty file, not made here, stays for the next
    // record to head.
    test::write_file(path, "");
    start_again();
    files.disk_full = true;
    EXPECT_FALSE(store("lost?"));
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  28"});
    EXPECT_TRUE(test::file_exists(path));
    files.disk_full = false;
    ASSERT_TRUE(store("new"));
    EXPECT_EQ(read_file(path), head + "new\r\n");
}

// A record written in part when the program was killed, or a file edited without a final line
// end: the next record starts on a line of its own instead of running on from it.
TEST_F(DataFiles, LastLineWithoutALineEndIsEndedBeforeTheNextRecord) {
    const std::string head = " Recive Data ,05/05/25,08:00:00,x\r\nold\r\n";
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"record cut short", head + "hal", head + "hal\r\nnew\r\n"},
        {"cut between CR and LF", head + "half\r", head + "half\r\nnew\r\n"},
        {"LF alone ends a line", head + "edited\n", head + "edited\nnew\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("20050525.txt");
        test::write_file(path, c.before);
        start_again();  // as after the kill
        ASSERT_TRUE(store("new"));
        EXPECT_EQ(read_file(path), c.after);
        EXPECT_TRUE(events.messages.empty());
    }

    // No space for the line end: reported like any write, and the file is left as it was.
    test::write_file(dir.file("20050525.txt"), head + "hal");
    start_again();
    files.disk_full = true;
    EXPECT_FALSE(store("new"));
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  28"});
    EXPECT_EQ(read_file(dir.file("20050525.txt")), head + "hal");
}

// The file the channel wrote last, replaced behind its back by one whose last line has no end,
// or written to by something else: the record still starts on a line of its own.
TEST_F(DataFiles, FileChangedSinceTheLastRecordIsLookedAtAgain) {
    const std::string path = dir.file("20050525.txt");
    const std::string head = " Recive Data ,05/05/25,08:00:00,x\r\n";
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string after;
    } cases[] = {
        {"another file moved over it",
         [&] {
             test::write_file(dir.file("other.txt"), head + "hal");
             std::filesystem::rename(dir.file("other.txt"), path);
         },
         head + "hal\r\nB\r\n"},
        {"removed and made again",
         [&] {
             std::filesystem::remove(path);
             test::write_file(path, head + "hal");
         },
         head + "hal\r\nB\r\n"},
        {"appended to in place", [&] { append_bytes(path, "hal"); },
         " Recive Data ,05/05/25,13:46:05,Vartu\r\nA\r\nhal\r\nB\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        start_again();
        ASSERT_TRUE(store("A"));
        c.change();
        ASSERT_TRUE(store("B"));
        EXPECT_EQ(read_file(path), c.after);
        EXPECT_TRUE(events.messages.empty());
    }
}

// A record whose write failed part-way, and whose part could not be taken back, leaves its line
// unfinished: the next record looks at the file's end again and starts on a line of its own.
TEST_F(DataFiles, RecordAfterAFailedWriteStartsOnALineOfItsOwn) {
    ASSERT_TRUE(store("A"));
    ASSERT_TRUE(open_file());
    files.bytes_before_full = 3;
    files.truncate_fails = true;
    EXPECT_EQ(channel().write_line("a longer record"), ENOSPC);
    channel().close();
    files.bytes_before_full = -1;
    files.truncate_fails = false;
    ASSERT_TRUE(store("B"));
    EXPECT_EQ(read_file(dir.file("20050525.txt")),
              " Recive Data ,05/05/25,13:46:05,Vartu\r\nA\r\na l\r\nB\r\n");
}

TEST_F(DataFiles, HourlyFilesChangeAtTheFullHour) {
    state.file_span = FileSpan::kHourly;
    clock.set(may25(4, 59, 59, 999));
    ASSERT_TRUE(store("before"));
    clock.set(may25(5, 0, 0, 0));
    ASSERT_TRUE(store("after"));
    EXPECT_EQ(read_file(dir.file("20050525_04.txt")),
              " Recive Data ,05/05/25,04:59:59,Vartu\r\nbefore\r\n");
    EXPECT_EQ(read_file(dir.file("20050525_05.txt")),
              " Recive Data ,05/05/25,05:00:00,Vartu\r\nafter\r\n");
}

TEST_F(DataFiles, RecordCompletedAfterMidnightGoesIntoTheNewDaysFile) {
    clock.set(may25(23, 59, 59, 999));
    ASSERT_TRUE(store("2005/05/25,23:59:59,late"));
    // The line began before midnight, so its stamp says the 25th; it ended on the 26th.
    clock.set(LocalTime{2005, 5, 26, 0, 0, 0, 1});
    ASSERT_TRUE(store("2005/05/25,23:59:59,across"));
    EXPECT_EQ(read_file(dir.file("20050525.txt")),
              " Recive Data ,05/05/25,23:59:59,Vartu\r\n2005/05/25,23:59:59,late\r\n");
    EXPECT_EQ(read_file(dir.file("20050526.txt")),
              " Recive Data ,05/05/26,00:00:00,Vartu\r\n2005/05/25,23:59:59,across\r\n");
}

TEST_F(DataFiles, FailuresReportTheirNumberInsteadOfWriting) {
    struct Case {
        const char* name;
        int refused_errno;  // refuse every open that writes, or 0
        bool remove_dir;
        const char* message;
    } cases[] = {
        {"missing directory", 0, true, "Data file output error.  2"},
        {"read-only directory", EACCES, false, "Data file output error.  13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir local;
        state.data_directory = c.remove_dir ? local.file("gone") : local.path();
        files.refuse_open = [&](const std::string&, int flags) {
            return (flags & O_ACCMODE) == O_RDONLY ? 0 : c.refused_errno;
        };
        events.messages.clear();
        EXPECT_FALSE(store("lost?"));
        EXPECT_EQ(events.messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(test::file_exists(data_file));
        EXPECT_FALSE(channel().is_open());
    }
}

// Only a regular file in the directory is a data file: opening never waits for a FIFO's reader
// and never follows a symbolic link out of the directory. The record is not written anywhere.
TEST_F(DataFiles, WhatIsNoRegularFileIsReportedAndLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const test::TempDir& elsewhere)> make;
        const char* message;
    } cases[] = {
        {"FIFO",
         [](const std::string& path, const test::TempDir&) {
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         "Data file output error.  6"},
        {"symbolic link out of the directory",
         [](const std::string& path, const test::TempDir& elsewhere) {
             test::write_file(elsewhere.file("target.txt"), "not ours\r\n");
             ASSERT_EQ(::symlink(elsewhere.file("target.txt").c_str(), path.c_str()), 0);
         },
         "Data file output error.  40"},
        {"directory",
         [](const std::string& path, const test::TempDir&) {
             ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         },
         "Data file output error.  21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir local;
        test::TempDir elsewhere;
        state.data_directory = local.path();
        const std::string path = local.file("20050525.txt");
        c.make(path, elsewhere);
        events.messages.clear();
        start_again();
        EXPECT_FALSE(store("lost?"));
        EXPECT_EQ(events.messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(channel().is_open());
        // What stood there is as it was.
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_FALSE(S_ISREG(after.st_mode));
        EXPECT_EQ(test::read_file(elsewhere.file("target.txt")),
                  std::string(c.name).starts_with("symbolic") ? "not ours\r\n" : "");
    }
}

TEST_F(DataFiles, AppendRefusedGivesTheSecondMessage) {
    test::write_file(dir.file("20050525.txt"), "kept\r\n");
    files.refuse_open = [](const std::string&, int flags) {
        return (flags & O_APPEND) != 0 ? EACCES : 0;
    };
    EXPECT_FALSE(store("x"));
    EXPECT_EQ(events.messages, std::vector<std::string>{"Unable to open data file1.  13"});
    EXPECT_EQ(read_file(dir.file("20050525.txt")), "kept\r\n");
}

TEST_F(DataFiles, FileThatCannotBeReadIsNotEmptied) {
    const std::string path = dir.file("20050525.txt");
    test::write_file(path, " Recive Data ,05/05/25,08:00:00,x\r\nold\r\n");
    files.refuse_open = [](const std::string&, int flags) {
        return (flags & O_ACCMODE) == O_RDONLY ? EACCES : 0;
    };
    ASSERT_TRUE(store("new"));
    EXPECT_EQ(read_file(path), " Recive Data ,05/05/25,08:00:00,x\r\nold\r\nnew\r\n");
    // It counted as new, so panel 1 shows it.
    EXPECT_EQ(events.data_files_made, std::vector<std::string>{path});
    EXPECT_TRUE(events.messages.empty());
}

TEST_F(DataFiles, FullDiskWhileWritingTheHeaderLeavesNoFileWithoutItsHeader) {
    files.bytes_before_full = 10;
    EXPECT_FALSE(store("never"));
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  28"});
    // The file it had just made is gone again, not left empty.
    EXPECT_FALSE(test::file_exists(dir.file("20050525.txt")));

    // Space again: the file is made afresh, with its header.
    files.bytes_before_full = -1;
    ASSERT_TRUE(store("A"));
    EXPECT_EQ(read_file(dir.file("20050525.txt")),
              " Recive Data ,05/05/25,13:46:05,Vartu\r\nA\r\n");
}

TEST_F(DataFiles, FullDiskWhileHeadingAnEmptyFileThatWasThereKeepsIt) {
    // Counted as new because it could not be read: not made here, so it stays.
    const std::string path = dir.file("20050525.txt");
    test::write_file(path, "");
    files.refuse_open = [](const std::string&, int flags) {
        return (flags & O_ACCMODE) == O_RDONLY ? EACCES : 0;
    };
    files.disk_full = true;
    EXPECT_FALSE(store("never"));
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  28"});
    EXPECT_TRUE(test::file_exists(path));
}

TEST(DataChannel, WriteThatFailsPartWayIsCutBack) {
    test::TempDir dir;
    test::FaultyFileSystem files;
    DataChannel channel(files);
    const std::string path = dir.file("f.txt");
    test::write_file(path, "one\r\n");
    ASSERT_EQ(channel.open_for_append(path), 0);
    files.bytes_before_full = 3;
    EXPECT_EQ(channel.write_line("a longer record"), ENOSPC);
    channel.close();
    EXPECT_EQ(read_file(path), "one\r\n");
}

TEST(DataChannel, OneFileAtATime) {
    test::TempDir dir;
    DataChannel channel;
    ASSERT_EQ(channel.open_for_append(dir.file("a.txt")), 0);
    EXPECT_EQ(channel.open_for_append(dir.file("b.txt")), EBUSY);
    EXPECT_EQ(channel.write_line("x"), 0);
    EXPECT_EQ(channel.close(), 0);
    EXPECT_EQ(channel.close(), 0);
    EXPECT_EQ(channel.write_line("y"), EBADF);
    EXPECT_EQ(read_file(dir.file("a.txt")), "x\r\n");
    EXPECT_FALSE(test::file_exists(dir.file("b.txt")));
}

}  // namespace
}  // namespace sorvanta
