// SPDX-License-Identifier: GPL-3.0-or-later
// build/sorvanta-logger as a user or a service runs it, on a pseudo-terminal as the instrument:
// the records in the data files byte for byte and on standard output, the end by a signal, a
// port that appears after the start, the settings file and the options over it, and what makes
// it refuse to run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTest>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "pty/pty_instrument.h"
#include "tests/logger/logger_run.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

std::string repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// A data file without its header line.
std::string records_of(const std::string& file) {
    const auto end = file.find("\r\n");
    return end == std::string::npos ? std::string() : file.substr(end + 2);
}

// The instrument sends, after the probes: a reading, bytes of every kind the line may carry
// (high bytes and codes 16 to 31 are kept, codes 0 to 15 dropped), a line ended by CR alone, and
// a last line.
constexpr std::string_view kSent =
    "+0012.345 g\r\n"
    "\xb5\xe9\xff\x10\x1f~\r\n"
    "a\x01"
    "b\x0e\r\n"
    "bare\r"
    "last\r\n";
constexpr std::string_view kRecorded =
    "+0012.345 g\r\n"
    "\xb5\xe9\xff\x10\x1f~\r\n"
    "ab\r\n"
    "bare\r\n"
    "last\r\n";
constexpr std::string_view kPrinted =
    "+0012.345 g\n"
    "\xb5\xe9\xff\x10\x1f~\n"
    "ab\n"
    "bare\n"
    "last\n";

class LoggerOnComPort : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(com6.aliased()) << com6.error(); }

    [[nodiscard]] std::vector<std::string> arguments(std::vector<std::string> more = {}) const {
        std::vector<std::string> all{"--port", "COM6", "--data-directory", data.path()};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    AliasedInstrument com6{6};
    PtyInstrument& instrument = com6.instrument();
    TempDir data;
};

TEST_F(LoggerOnComPort, RecordsGoToTheDataFileByteForByteAndEachToStandardOutput) {
    LoggerRun logger(arguments());
    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    ASSERT_TRUE(instrument.write_all(kSent));
    ASSERT_TRUE(logger.wait_for_output("last\n")) << logger.output();

    const std::size_t probes = lines_of(logger.output(), kProbe);
    // Every record is printed, the first since the start too, which is shown and not written.
    EXPECT_EQ(logger.output(),
              repeated(std::string(kProbe) + "\n", probes) + std::string(kPrinted));
    const std::vector<std::string> files = data_files(data.path());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(\d{8}\.txt)"))) << files[0];
    const std::string file = read_file(data.file(files[0]));
    EXPECT_TRUE(
        std::regex_search(file, std::regex(R"(^ Recive Data ,\d\d/\d\d/\d\d,\d\d:\d\d:\d\d,\r\n)")))
        << file;
    EXPECT_EQ(records_of(file),
              repeated(std::string(kProbe) + "\r\n", probes) + std::string(kRecorded));
    EXPECT_EQ(logger.errors(), "");
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class LoggerSignalled : public LoggerOnComPort, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(LoggerSignalled, EndsWithStatusZeroAndItsRecordsOnDisk) {
    LoggerRun logger(arguments({"--quiet"}));
    // Quiet: the data file says when the line is taken.
    const auto file_holds = [this](const std::string& text) {
        const std::vector<std::string> files = data_files(data.path());
        return files.size() == 1 && read_file(data.file(files[0])).find(text) != std::string::npos;
    };
    ASSERT_TRUE(logger.wait_for([&] {
        if (!instrument.write_all("SYNC\r\n")) {
            return false;
        }
        return file_holds("SYNC\r\n");
    }));
    ASSERT_TRUE(instrument.write_all("before the signal\r\n"));
    ASSERT_TRUE(logger.wait_for([&] { return file_holds("before the signal\r\n"); }));

    ASSERT_TRUE(logger.signal(GetParam().signal));
    EXPECT_EQ(logger.wait_for_exit(), std::optional<int>(0)) << logger.errors();
    EXPECT_EQ(logger.output(), "");
    EXPECT_EQ(logger.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, LoggerSignalled,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         case_name<SignalCase>);

TEST_F(LoggerOnComPort, SettingsFileIsReadAndTheOptionsWinOverIt) {
    TempDir from_file;
    TempDir settings_dir;
    const std::string settings = settings_dir.file("balance.conf");
    write_file(settings,
               "[settings]\n"
               "port=" +
                   instrument.slave_path() +
                   "\n"
                   "speed=4800\n"
                   "data_bits=9\n"
                   "flow_control=xon_xoff\n"
                   "stamp_date_time=true\n"
                   "hourly_files=true\n"
                   "data_directory=" +
                   from_file.file("data") +
                   "\n"
                   "comment=From the file\n");
    // The port (a device path), the speed and the flow control come from the file, the rest
    // from the options.
    LoggerRun logger({"--settings", settings, "--data-directory", data.path(), "--stamp", "none",
                      "--comment", "Room 2, bench 3", "--format", "7E2"});
    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    ASSERT_TRUE(instrument.write_all("12.5 g\r\n"));
    ASSERT_TRUE(logger.wait_for_output("\n12.5 g\n")) << logger.output();

    const auto line = instrument.line_seen();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->speed, 4800U);
    // A pseudo-terminal keeps 8 bits without parity whatever it is asked; the stop bits of
    // --format and the flow control of the file show.
    EXPECT_TRUE(line->two_stop_bits);
    EXPECT_TRUE(line->xon_xoff);
    const std::vector<std::string> files = data_files(data.path());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(\d{8}_\d\d\.txt)"))) << files[0];
    const std::string file = read_file(data.file(files[0]));
    EXPECT_NE(file.find(",Room 2, bench 3\r\n"), std::string::npos) << file;
    const std::size_t probes = lines_of(logger.output(), kProbe);
    // Not stamped.
    EXPECT_EQ(records_of(file), repeated(std::string(kProbe) + "\r\n", probes) + "12.5 g\r\n");
    EXPECT_FALSE(file_exists(from_file.file("data")));
    // A value the file cannot give is told, and its start value used.
    EXPECT_EQ(logger.errors(),
              "sorvanta: " + settings +
                  ": data_bits \"9\" is not 5, 6, 7 or 8; the start value 8 is used\n");
}

TEST_F(LoggerOnComPort, APortThatCannotBeOpenedIsToldOnceOnStandardError) {
    // Another program holds the line.
    const int held = ::open(instrument.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    LoggerRun logger(arguments());
    const std::string line =
        "sorvanta-logger: COM6 (" + instrument.slave_path() + "): Error : <COM6> 16\n";
    ASSERT_TRUE(logger.wait_for_errors(line)) << logger.errors();
    // The run goes on without its port, as the window's does, until it is ended.
    ASSERT_TRUE(logger.signal(SIGTERM));
    EXPECT_EQ(logger.wait_for_exit(), std::optional<int>(0));
    EXPECT_EQ(logger.errors(), line);
    ::close(held);
}

TEST_F(LoggerOnComPort, ASpellOfFailuresIsOneLineAndRecordsKeptAtTheEndAreRescued) {
    TempDir parent;
    const std::string dir = parent.file("data");
    LoggerRun logger({"--port", "COM6", "--data-directory", dir});
    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    // The data directory goes away: every record from now on fails the same way.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(instrument.write_all("kept 1\r\nkept 2\r\nkept 3\r\n"));
    ASSERT_TRUE(logger.wait_for_output("kept 3\n")) << logger.output();
    ASSERT_TRUE(logger.wait_for_errors("\n")) << logger.errors();
    const std::string spell = logger.errors();
    EXPECT_TRUE(spell.starts_with("sorvanta-logger: COM6 (" + instrument.slave_path() + "): "))
        << spell;
    EXPECT_EQ(std::count(spell.begin(), spell.end(), '\n'), 1) << spell;

    ASSERT_TRUE(logger.signal(SIGTERM));
    EXPECT_EQ(logger.wait_for_exit(), std::optional<int>(0));
    const std::string rescue_dir = logger.data_home() + "/data/sorvanta";
    const std::vector<std::string> rescued = data_files(rescue_dir);
    ASSERT_EQ(rescued.size(), 1U) << logger.errors();
    // (A probe still on its way when the directory went is kept before them.)
    EXPECT_TRUE(std::regex_match(read_file(rescue_dir + "/" + rescued[0]),
                                 std::regex("(SYNC\r\n)*kept 1\r\nkept 2\r\nkept 3\r\n")));
    // Standard error names it, in the line after the spell's.
    EXPECT_NE(logger.errors().find(rescue_dir + "/" + rescued[0]), std::string::npos)
        << logger.errors();
}

TEST(LoggerWaitingForItsPort, APortThatAppearsAfterTheStartIsOpenedThen) {
    TempDir dir;
    TempDir data;
    const std::string port = dir.file("ttyUSB-balance");  // as a /dev/serial/by-id link
    LoggerRun logger({"--port", port, "--data-directory", data.path()});
    const std::string waiting = "sorvanta-logger: " + port +
                                ": the port is not there: looking for it once a second, the run "
                                "starts when it appears\n";
    ASSERT_TRUE(logger.wait_for_errors(waiting)) << logger.errors();
    const double cpu_before = logger.cpu_seconds();

    // The adapter is plugged in two seconds later.
    QTest::qWait(2000);
    PtyInstrument instrument;
    ASSERT_TRUE(instrument.make_alias(port));
    // Looking once a second costs next to nothing: a loop that spun would use the two seconds.
    EXPECT_LT(logger.cpu_seconds() - cpu_before, 0.5);

    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    ASSERT_TRUE(instrument.write_all("plugged in\r\n"));
    ASSERT_TRUE(logger.wait_for_output("\nplugged in\n")) << logger.output();
    const std::vector<std::string> files = data_files(data.path());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_TRUE(read_file(data.file(files[0])).ends_with("\nplugged in\r\n"));
    // Told once, however long the wait.
    EXPECT_EQ(logger.errors(), waiting);
}

TEST(LoggerWaitingForItsPort, AnAdapterPulledOutIsOpenedAgainWhenItComesBack) {
    TempDir dir;
    TempDir data;
    const std::string port = dir.file("ttyUSB-balance");
    auto instrument = std::make_unique<PtyInstrument>();
    ASSERT_TRUE(instrument->make_alias(port));
    const std::string device = instrument->slave_path();
    LoggerRun logger({"--port", port, "--data-directory", data.path()});
    ASSERT_TRUE(synchronise(logger, *instrument)) << logger.errors();
    ASSERT_TRUE(instrument->write_all("before the pull\r\n"));
    ASSERT_TRUE(logger.wait_for_output("\nbefore the pull\n"));

    instrument->hang_up();
    const std::string pulled =
        "sorvanta-logger: " + port + " (" + device + "): " + port + " : Disconnection detected\n";
    ASSERT_TRUE(logger.wait_for_errors(pulled)) << logger.errors();
    instrument = std::make_unique<PtyInstrument>();
    ASSERT_TRUE(instrument->make_alias(port));
    const std::string back = "sorvanta-logger: " + port + " (" + instrument->slave_path() +
                             "): " + port + " : Reconnected\n";
    ASSERT_TRUE(logger.wait_for_errors(back)) << logger.errors();
    // The first line after the reconnection may have begun before it: it is left out.
    ASSERT_TRUE(instrument->write_all("partial\r\nafter the pull\r\n"));
    ASSERT_TRUE(logger.wait_for_output("\nafter the pull\n")) << logger.output();
    EXPECT_EQ(logger.errors(), pulled + back);
}

TEST(LoggerOutput, AStandardOutputNobodyReadsHoldsNothingUp) {
    AliasedInstrument com6(6);
    ASSERT_TRUE(com6.aliased()) << com6.error();
    PtyInstrument& instrument = com6.instrument();
    TempDir data;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int stalled = ends[1];
    // Its standard output is a pipe of which this test never reads a byte.
    LoggerRun logger({"--port", "COM6", "--data-directory", data.path()},
                     [stalled] { ::dup2(stalled, STDOUT_FILENO); });
    std::error_code error;
    ASSERT_EQ(logger.descriptor(STDOUT_FILENO),
              std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(stalled), error));
    const auto records_on_disk = [&data] {
        const std::vector<std::string> files = data_files(data.path());
        return files.empty() ? std::string() : records_of(read_file(data.file(files[0])));
    };
    ASSERT_TRUE(logger.wait_for([&] {
        return instrument.write_all("SYNC\r\n") &&
               records_on_disk().find("SYNC\r\n") != std::string::npos;
    }));
    // Far more than the pipe and the logger's bound for standard output take.
    std::string burst;
    constexpr int kLines = 100000;
    for (int i = 1; i <= kLines; ++i) {
        burst += "L" + std::to_string(1000000 + i) + ",+0012.345 g\r\n";
    }
    ASSERT_TRUE(instrument.write_all(burst, std::chrono::seconds(60)));
    const std::string last = "L" + std::to_string(1000000 + kLines) + ",+0012.345 g\r\n";
    ASSERT_TRUE(logger.wait_for([&] { return records_on_disk().ends_with(last); }));
    EXPECT_NE(records_on_disk().find(burst), std::string::npos);

    ASSERT_TRUE(logger.signal(SIGTERM));
    EXPECT_EQ(logger.wait_for_exit(), std::optional<int>(0));
    ::close(ends[0]);
    ::close(ends[1]);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string first_line;  // of standard error
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class LoggerRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LoggerRefuses, ExitsAtOnceNamingWhatIsWrong) {
    TempDir dir;
    write_file(dir.file("file"), "");
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(std::regex_replace(argument, std::regex("DIR"), dir.path()));
    }
    LoggerRun logger(arguments);
    EXPECT_EQ(logger.wait_for_exit(), std::optional<int>(GetParam().status));
    const std::string first_line =
        std::regex_replace(GetParam().first_line, std::regex("DIR"), dir.path());
    EXPECT_EQ(logger.errors().substr(0, logger.errors().find('\n')), first_line);
    EXPECT_EQ(logger.output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerRefuses,
    ::testing::Values(
        RefusalCase{"UnknownOption", {"--bogus"}, 2, "sorvanta-logger: unknown option --bogus"},
        RefusalCase{
            "BadSpeed",
            {"--speed", "fast"},
            2,
            "sorvanta-logger: --speed \"fast\" is not a whole number of baud, such as 9600"},
        RefusalCase{"BadPort",
                    {"--port=LPT1"},
                    2,
                    "sorvanta-logger: --port \"LPT1\" is not COM<n>, <n>, a device path, "
                    "rfc2217://HOST:PORT or tcp://HOST:PORT"},
        RefusalCase{"BadFormat",
                    {"--format", "9N1"},
                    2,
                    "sorvanta-logger: --format \"9N1\" is not data bits, parity and stop bits, "
                    "such as 8N1 or 7E1"},
        RefusalCase{"MissingValue",
                    {"--data-directory"},
                    2,
                    "sorvanta-logger: option --data-directory needs a value"},
        RefusalCase{"SettingsMissing",
                    {"--settings", "DIR/none.conf", "--data-directory", "DIR"},
                    1,
                    "sorvanta-logger: the settings file DIR/none.conf cannot be read: No such file "
                    "or directory"},
        RefusalCase{"DataDirectoryUnderAFile",
                    {"--port", "DIR/none", "--data-directory", "DIR/file/data"},
                    1,
                    "sorvanta-logger: the data directory DIR/file/data cannot be made: Not a "
                    "directory"}),
    case_name<RefusalCase>);

TEST(LoggerAnswers, HelpAndVersionWithoutStartingARun) {
    LoggerRun help({"--help"});
    EXPECT_EQ(help.wait_for_exit(), std::optional<int>(0));
    EXPECT_TRUE(help.output().starts_with("Usage: sorvanta-logger [options]\n"));
    EXPECT_EQ(help.errors(), "");
    LoggerRun version({"--version"});
    EXPECT_EQ(version.wait_for_exit(), std::optional<int>(0));
    EXPECT_EQ(version.output(), "sorvanta-logger " SORVANTA_VERSION "\n");
}

}  // namespace
}  // namespace sorvanta::test
