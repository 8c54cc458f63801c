// SPDX-License-Identifier: GPL-3.0-or-later
// The logger killed with SIGKILL in the middle of a burst: every record it completed is in the
// day's file whole, none half-written, and a logger started again appends after the last one.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/data_files.h"
#include "core/local_time.h"
#include "pty/pty_instrument.h"
#include "tests/reliability/line_model.h"
#include "tests/reliability/logger_process.h"
#include "tests/reliability/numbered_burst.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(20);

class KilledLogger : public testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    void plug_in_instrument() { EXPECT_TRUE(com1.plug_in_new()) << com1.error(); }
    [[nodiscard]] PtyInstrument& instrument() { return com1.instrument(); }
    // Bytes in all data files: the logger takes the system's clock, which may pass midnight.
    [[nodiscard]] off_t bytes_on_disk() const {
        off_t bytes = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(data.path(), ec)) {
            struct stat info {};
            if (::stat(entry.path().c_str(), &info) == 0) {
                bytes += info.st_size;
            }
        }
        return bytes;
    }
    // The data files once their last record is `record`, or as they stand when kDeadline has
    // passed first.
    [[nodiscard]] test::FilesOnDisk wait_for_last_record(const std::string& record) const {
        const auto deadline = steady_clock::now() + kDeadline;
        test::FilesOnDisk disk = test::files_on_disk(data.path());
        while ((disk.records.empty() || disk.records.back() != record) &&
               steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            disk = test::files_on_disk(data.path());
        }
        return disk;
    }

    test::AliasedInstrument com1;
    test::TempDir data;
};

TEST_F(KilledLogger, RecordsSurviveTheKillWholeForTheNextStart) {
    constexpr int kBeforeKill = 3000;        // records in the file when the kill comes
    constexpr std::size_t kRecordBytes = 9;  // "L000001\r\n"

    auto logger = std::make_unique<test::LoggerProcess>(data.path());
    ASSERT_TRUE(logger->wait_for_line("phase: Initialize...")) << logger->output();
    ASSERT_TRUE(instrument().write_all("s1\r\ns2\r\ns3\r\nFIRST\r\n"));

    // The burst: numbered lines as fast as the line takes them, until the kill.
    test::NumberedBurst burst(instrument());
    const auto deadline = steady_clock::now() + kDeadline;
    const auto enough =
        static_cast<off_t>(header_line(LocalTime{}, "").size() + 2 + kBeforeKill * kRecordBytes);
    while (bytes_on_disk() < enough && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(logger->kill()) << logger->output();
    burst.stop();
    EXPECT_EQ(logger->output().find("message:"), std::string::npos) << logger->output();
    logger.reset();

    const test::FilesOnDisk killed = test::files_on_disk(data.path());
    EXPECT_EQ(killed.problem, "");
    ASSERT_GE(killed.records.size(), static_cast<std::size_t>(kBeforeKill));
    const int last = static_cast<int>(killed.records.size()) - 1;  // FIRST, then the burst's
    EXPECT_LT(last, burst.lines_sent());  // the kill came in the middle of the burst
    EXPECT_EQ(test::first_difference(test::after_first(test::numbered_records("L", 1, last)),
                                     killed.records),
              "");

    // Started again (an instrument on the same COM number): appended after the last whole
    // record, with no second header.
    plug_in_instrument();
    logger = std::make_unique<test::LoggerProcess>(data.path());
    ASSERT_TRUE(logger->wait_for_line("phase: Initialize...")) << logger->output();
    ASSERT_TRUE(
        instrument().write_all("s1\r\ns2\r\ns3\r\nAGAIN\r\n" + test::numbered_lines("M", 1, 100)));
    test::FilesOnDisk again = wait_for_last_record("M000100");
    EXPECT_TRUE(logger->kill()) << logger->output();
    EXPECT_EQ(logger->output().find("message:"), std::string::npos) << logger->output();
    again = test::files_on_disk(data.path());

    std::vector<std::string> expected = test::after_first(test::numbered_records("L", 1, last));
    expected.emplace_back("AGAIN");
    const std::vector<std::string> appended = test::numbered_records("M", 1, 100);
    expected.insert(expected.end(), appended.begin(), appended.end());
    EXPECT_EQ(again.problem, "");
    EXPECT_EQ(test::first_difference(expected, again.records), "");
}

// A long record can be cut short by the kill: the kernel writes a long write page by page and
// stops between pages once the signal is there (seen here for records of 64 KiB, about one kill
// in forty). The day's file is left as such a kill leaves it; the next start ends the cut line
// before its first record, so no record it writes runs on from the fragment.
TEST_F(KilledLogger, LineCutShortByAKillIsEndedBeforeTheNextStartWrites) {
    const LocalTime today = system_local_time();
    const std::string path = data.file(data_file_name(today, FileSpan::kDaily));
    const std::string head = header_line(today, "") + "\r\n";
    const std::string cut = std::string(5000, 'x');
    test::write_file(path, head + "L000001\r\n" + cut);

    test::LoggerProcess logger(data.path());
    ASSERT_TRUE(logger.wait_for_line("phase: Initialize...")) << logger.output();
    ASSERT_TRUE(instrument().write_all("s1\r\ns2\r\ns3\r\nAGAIN\r\nM000001\r\nM000002\r\n"));
    const test::FilesOnDisk disk = wait_for_last_record("M000002");
    EXPECT_TRUE(logger.kill()) << logger.output();
    if (disk.names.size() > 1) {
        GTEST_SKIP() << "midnight passed: the records went into the next day's file";
    }
    EXPECT_EQ(test::read_file(path),
              head + "L000001\r\n" + cut + "\r\nAGAIN\r\nM000001\r\nM000002\r\n");
}

}  // namespace
}  // namespace sorvanta
