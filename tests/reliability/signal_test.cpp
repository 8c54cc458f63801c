// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl+C, a logout) end the headless logger and the
// program as END does: status 0, every record completed on disk, and records that no data file
// took in the rescue file of the user's data directory, named on standard error.

#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pty/pty_instrument.h"
#include "tests/reliability/line_model.h"
#include "tests/reliability/logger_process.h"
#include "tests/reliability/numbered_burst.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(20);

struct SignalCase {
    const char* name;
    int signal;
    int times;  // sent back to back
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

const auto kSignalCases = testing::Values(
    SignalCase{"Term", SIGTERM, 1}, SignalCase{"Int", SIGINT, 1}, SignalCase{"Hup", SIGHUP, 1},
    // A second one while the first is being handled changes nothing.
    SignalCase{"TermTwice", SIGTERM, 2});

// The logger's last "last record: ..." line; empty when it printed none.
std::string last_record(const std::string& output) {
    const std::string tag = "last record: ";
    const auto at = output.rfind(tag);
    if (at == std::string::npos) {
        return {};
    }
    const auto end = output.find('\n', at);
    return output.substr(at + tag.size(), end == std::string::npos ? end : end - at - tag.size());
}

// The number of a record "L000042".
int number_of(const std::string& record) {
    return record.size() > 1 ? std::stoi(record.substr(1)) : 0;
}

// The headless logger on a pseudo-terminal aliased as COM1, its data files in a temporary
// directory and its user data directory (XDG_DATA_HOME) in another.
class SignalledLogger : public testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data_home.path()));
        return env;
    }
    [[nodiscard]] std::string rescue_dir() const { return data_home.file("sorvanta"); }
    [[nodiscard]] PtyInstrument& instrument() { return com1.instrument(); }

    // The data files of `dir` once they hold `count` records, or as they stand at the deadline.
    [[nodiscard]] static test::FilesOnDisk wait_for_records(const std::string& dir,
                                                            std::size_t count) {
        const auto deadline = steady_clock::now() + kDeadline;
        test::FilesOnDisk disk = test::files_on_disk(dir);
        while (disk.records.size() < count && steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            disk = test::files_on_disk(dir);
        }
        return disk;
    }

    test::AliasedInstrument com1;
    test::TempDir data;
    test::TempDir data_home;
};

class SignalDuringABurst : public SignalledLogger,
                           public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringABurst, EndsWithStatusZeroAndEveryCompletedRecordOnDisk) {
    constexpr std::size_t kBeforeSignal = 500;
    test::LoggerProcess logger(data.path(), environment());
    ASSERT_TRUE(logger.wait_for_line("phase: Initialize...")) << logger.output();
    ASSERT_TRUE(instrument().write_all("s1\r\ns2\r\ns3\r\nFIRST\r\n"));

    // Numbered lines as fast as the line takes them, until the logger has ended.
    test::NumberedBurst burst(instrument());
    EXPECT_GE(wait_for_records(data.path(), kBeforeSignal).records.size(), kBeforeSignal);
    for (int i = 0; i < GetParam().times; ++i) {
        EXPECT_TRUE(logger.signal(GetParam().signal));
    }
    const std::optional<int> status = logger.wait_for_exit();
    burst.stop();

    EXPECT_EQ(status, std::optional<int>(0)) << logger.output();
    // The last record it completed, and every one before it, is on disk, whole and once.
    const std::string last = last_record(logger.output());
    ASSERT_EQ(last.rfind("L", 0), 0u) << logger.output();
    const test::FilesOnDisk disk = test::files_on_disk(data.path());
    EXPECT_EQ(disk.problem, "");
    EXPECT_EQ(test::first_difference(
                  test::after_first(test::numbered_records("L", 1, number_of(last))), disk.records),
              "");
    EXPECT_EQ(logger.output().find("message:"), std::string::npos) << logger.output();
    // Nothing was kept, so nothing is rescued and nothing said.
    EXPECT_FALSE(std::filesystem::exists(rescue_dir()));
    EXPECT_EQ(logger.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringABurst, kSignalCases, test::case_name<SignalCase>);

// The data directory goes away during the run: the records after it are kept, and at the
// signal they go to the rescue file, which standard error names. Between the files, every
// record completed is there once, in order.
TEST_F(SignalledLogger, RecordsKeptAtTheSignalGoToTheRescueFile) {
    const std::string data_dir = data.file("data");
    const std::string away = data.file("away");
    std::filesystem::create_directory(data_dir);
    test::LoggerProcess logger(data_dir, environment());
    ASSERT_TRUE(logger.wait_for_line("phase: Initialize...")) << logger.output();
    ASSERT_TRUE(
        instrument().write_all("s1\r\ns2\r\ns3\r\nFIRST\r\n" + test::numbered_lines("L", 1, 100)));
    ASSERT_EQ(wait_for_records(data_dir, 101).records.size(), 101u);  // FIRST and L1 to L100
    std::filesystem::rename(data_dir, away);
    ASSERT_TRUE(instrument().write_all(test::numbered_lines("L", 101, 110)));
    // The first record without a file has been kept once its failure is reported.
    ASSERT_TRUE(logger.wait_for_line("message: Data file output error.  2")) << logger.output();

    EXPECT_TRUE(logger.signal(SIGTERM));
    EXPECT_EQ(logger.wait_for_exit(), std::optional<int>(0)) << logger.output();

    const std::vector<std::string> names = test::files_on_disk(rescue_dir()).names;
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("kept-", 0), 0u) << names[0];
    const std::string rescue_file = rescue_dir() + "/" + names[0];
    std::string problem;
    // The rescue file has no header: its lines are the records.
    const std::vector<std::string> rescued =
        test::records_of(" Recive Data ,\r\n" + test::read_file(rescue_file), problem);
    EXPECT_EQ(problem, "");
    ASSERT_FALSE(rescued.empty());
    EXPECT_EQ(rescued.front(), "L000101");

    const test::FilesOnDisk written = test::files_on_disk(away);
    std::vector<std::string> records = written.records;
    records.insert(records.end(), rescued.begin(), rescued.end());
    const std::string last = last_record(logger.output());
    EXPECT_EQ(test::first_difference(
                  test::after_first(test::numbered_records("L", 1, number_of(last))), records),
              "");
    EXPECT_FALSE(std::filesystem::exists(data_dir));
    EXPECT_EQ(logger.errors(), "sorvanta: " + std::to_string(rescued.size()) +
                                   " records that could not be written to the data files went "
                                   "to " +
                                   rescue_file + "\n");
}

// The signals this process has a handler for, from /proc.
std::uint64_t caught_signals(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return 0;
}

bool catches(std::uint64_t mask, int signal) {
    return (mask >> (signal - 1) & 1u) != 0;
}

class SignalToTheProgram : public testing::TestWithParam<SignalCase> {
  protected:
    // COM1 names the pseudo-terminal, never the machine's first serial device, though the
    // program opens no port before START.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    test::AliasedInstrument com1;
};

// The program itself, with its window on the offscreen platform, stopped: signalled as soon as
// its handlers are in place, which may be before or after its loop is entered.
TEST_P(SignalToTheProgram, EndsItWithStatusZero) {
    QProcess program;
    program.setProgram(QStringLiteral(SORVANTA_PROGRAM));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();

    const auto deadline = steady_clock::now() + kDeadline;
    auto ready = [&] {
        const std::uint64_t mask = caught_signals(pid);
        return catches(mask, SIGTERM) && catches(mask, SIGINT) && catches(mask, SIGHUP);
    };
    while (!ready() && steady_clock::now() < deadline && program.state() == QProcess::Running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(ready()) << "the program never took the termination signals";
    for (int i = 0; i < GetParam().times; ++i) {
        EXPECT_EQ(::kill(static_cast<pid_t>(pid), GetParam().signal), 0);
    }

    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline);
    const bool ended = program.waitForFinished(static_cast<int>(ms.count()));
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalToTheProgram, kSignalCases, test::case_name<SignalCase>);

}  // namespace
}  // namespace sorvanta
