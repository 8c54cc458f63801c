// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "acquisition/data_channel.h"
#include "acquisition/data_files.h"
#include "core/texts.h"
#include "tests/support/case_name.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_listener.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

// Checks what the user is told when a data file cannot be opened, in two stages. DataFileAdvice
// hands text::data_file_advice an error number, a path and a count of kept records, and compares
// the whole text without making any file. DataFileBox brings a failure about in a temporary
// directory, calls open_data_file, and reads what came through FailureNotices and SessionObservers
// to the RecordingListener. The first table therefore pins the exact wording, the second that the
// right directory and count reach it.
struct AdviceCase {
    const char* name;
    // An errno value as Linux numbers it, such as 28 for ENOSPC or 40 for ELOOP.
    int failure;
    // A full path, since the advice takes the directory from it: "/data/run 2/20050525_04.txt"
    // gives "/data/run 2", and "/20050525.txt" gives "/".
    const char* data_file;
    // Decides the grammar as well as the number: 0 leaves the sentence out, 1 gives "record is
    // kept" and "it is written", and more gives the plural with "in order" added.
    std::size_t kept;
    const char* advice;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name for a failed
// case instead of the struct's bytes.
void PrintTo(const AdviceCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFileAdvice : public testing::TestWithParam<AdviceCase> {};

TEST_P(DataFileAdvice, SaysWhatTheFailureMeansAndWhatIsKept) {
    const AdviceCase& c = GetParam();
    EXPECT_EQ(text::data_file_advice(c.failure, c.data_file, c.kept), c.advice);
}

// Failures of the place (2, 13, 28, 30) name the directory and offer choosing another. Those of
// what stands at the file's own path (6, 21, 40) name the whole path and ask for it to be moved
// away. 5 has no advice of its own and quotes the system's text.
const AdviceCase kAdviceCases[] = {
    {"DiskFull", 28, "/data/20050525.txt", 3,
     "The disk that holds /data is full. 3 records are kept in memory; they are written, in "
     "order, as soon as there is space again. Make room on that disk, or choose another directory "
     "with Setting (after STOP)."},
    {"DirectoryGone", 2, "/data/run 2/20050525_04.txt", 1,
     "The directory /data/run 2 is gone. 1 record is kept in memory; it is written as soon as "
     "the directory is back. Make it again, or choose another directory with Setting (after "
     "STOP)."},
    // The first record since the start is shown only: nothing is kept for it.
    {"NothingKept", 2, "/data/20050525.txt", 0,
     "The directory /data is gone. Make it again, or choose another directory with Setting "
     "(after STOP)."},
    {"NoPermission", 13, "/data/20050525.txt", 2,
     "You have no permission to write in /data. 2 records are kept in memory; they are written, "
     "in order, as soon as the file can be written again. Ask for write permission there, or "
     "choose another directory with Setting (after STOP)."},
    {"ReadOnlyFileSystem", 30, "/media/stick/20050525.txt", 2,
     "/media/stick is on a file system that is read-only. 2 records are kept in memory; they are "
     "written, in order, as soon as the file can be written again. Mount it for writing, or "
     "choose another directory with Setting (after STOP)."},
    {"SymbolicLink", 40, "/data/20050525.txt", 1,
     "Where the data file /data/20050525.txt should be stands a symbolic link, not a regular "
     "file: nothing is written into it. 1 record is kept in memory; it is written as soon as the "
     "file can be written again. Move it away; the data file is then made afresh."},
    {"PipeOrDevice", 6, "/data/20050525.txt", 1,
     "Where the data file /data/20050525.txt should be stands a pipe, a device or a socket, not "
     "a regular file: nothing is written into it. 1 record is kept in memory; it is written as "
     "soon as the file can be written again. Move it away; the data file is then made afresh."},
    {"Directory", 21, "/data/20050525.txt", 1,
     "Where the data file /data/20050525.txt should be stands a directory, not a regular file: "
     "nothing is written into it. 1 record is kept in memory; it is written as soon as the file "
     "can be written again. Move it away; the data file is then made afresh."},
    {"OtherFailure", 5, "/data/20050525.txt", 7,
     "The system says: Input/output error. 7 records are kept in memory; they are written, in "
     "order, as soon as the file can be written again."},
    {"FileAtTheTop", 28, "/20050525.txt", 1,
     "The disk that holds / is full. 1 record is kept in memory; it is written as soon as there "
     "is space again. Make room on that disk, or choose another directory with Setting (after "
     "STOP)."},
};

INSTANTIATE_TEST_SUITE_P(Cases, DataFileAdvice, testing::ValuesIn(kAdviceCases),
                         test::case_name<AdviceCase>);

// open_data_file's boxes over real files in a temporary directory: the message as ever, and below
// it what the failure means for that directory and the records the caller says are kept.
struct BoxCase {
    const char* name;
    // Runs once the data directory exists and before open_data_file, so it can remove the
    // directory, put something in it or set a switch of the file system.
    std::function<void(const test::TempDir& dir, test::FaultyFileSystem& files)> fault;
    const char* message;
    // The start of the informative text; "{dir}" is the data directory.
    const char* informative;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFileBox : public testing::TestWithParam<BoxCase> {};

TEST_P(DataFileBox, TellsTheFailureBelowItsMessage) {
    const BoxCase& c = GetParam();
    test::TempDir dir;
    test::FaultyFileSystem files;
    DataChannel channel(files);
    test::RecordingListener events;
    SessionObservers observers;
    const SessionObservers::Subscription listening = observers.subscribe(events);
    FailureNotices notices(observers);
    Settings settings;
    // A directory below the temporary one, so that a case can remove it, or place a link's target
    // outside it, while dir itself stays.
    settings.data_directory = dir.file("data");
    std::filesystem::create_directory(settings.data_directory);
    c.fault(dir, files);
    std::string data_file;

    // may25 must agree with the name 20050525.txt that the link case occupies. The 4 is the count
    // of kept records that returns as "4 records are kept" in the texts.
    EXPECT_FALSE(open_data_file(settings, data_file, channel, notices, test::may25(10, 0, 0), 4));
    channel.close();

    EXPECT_EQ(events.messages, std::vector<std::string>{c.message});
    // Fatal on failure, because front() below must not be called on an empty vector.
    ASSERT_EQ(events.informative_texts.size(), 1u);
    std::string informative = c.informative;
    // Only the first "{dir}" is replaced, and 5 is its length. Each row needs one: without it find
    // gives npos and replace throws std::out_of_range.
    informative.replace(informative.find("{dir}"), 5, settings.data_directory);
    // Only the start is compared, as the full wording is pinned by kAdviceCases. A text shorter
    // than expected makes substr return less, so it fails the comparison rather than throwing.
    EXPECT_EQ(events.informative_texts.front().substr(0, informative.size()), informative);
}

const BoxCase kBoxCases[] = {
    {"DirectoryGone",
     [](const test::TempDir& dir, test::FaultyFileSystem&) {
         // This remove deletes a directory only when it is empty, which it is here, as nothing has
         // been written yet.
         std::filesystem::remove(dir.file("data"));
     },
     "Data file output error.  2", "The directory {dir} is gone. 4 records are kept in memory"},
    {"DiskFull",
     [](const test::TempDir&, test::FaultyFileSystem& files) { files.disk_full = true; },
     "Data file output error.  28", "The disk that holds {dir} is full. 4 records are kept"},
    {"LinkWhereTheFileShouldBe",
     [](const test::TempDir& dir, test::FaultyFileSystem&) {
         // The target exists and is a regular file, so the expected 40 comes from the link itself
         // and not from a target that is missing.
         test::write_file(dir.file("elsewhere.txt"), "");
         std::filesystem::create_symlink(dir.file("elsewhere.txt"), dir.file("data/20050525.txt"));
     },
     "Data file output error.  40",
     "Where the data file {dir}/20050525.txt should be stands a symbolic link"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DataFileBox, testing::ValuesIn(kBoxCases),
                         test::case_name<BoxCase>);

}  // namespace
}  // namespace sorvanta
