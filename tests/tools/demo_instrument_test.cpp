// SPDX-License-Identifier: GPL-3.0-or-later
// The demo instrument as a user runs it: a separate process with its own alias.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "serial/port_names.h"
#include "serial/serial_port.h"
#include "session/qt_ticker.h"
#include "tests/support/port_config.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

// Runs the demo instrument as a child process and checks it from outside, by its alias link, its
// exit status and its two output files. The fixture points XDG_CONFIG_HOME at a fresh directory,
// each test starts the tool with its arguments, and wait_exit() must come before checks on what
// the tool left behind. The tests cover a normal run ended by a signal, aliases that are already
// taken, the help text and bad options.
std::string link_target(const std::string& path) {
    std::array<char, PATH_MAX> target{};
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure gives an empty string.
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    return n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string();
}

bool is_link(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so an alias whose target is gone still counts as a link.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs the demo instrument under the fixture's XDG_CONFIG_HOME, its output in files.
class DemoInstrument : public ::testing::Test {
  protected:
    // Set before any start, because the child takes its environment from this process.
    DemoInstrument() { ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }
    ~DemoInstrument() override {
        // A test that stopped early may leave the tool running; it has to be gone before the
        // directory holding its output files is removed.
        if (tool_.state() != QProcess::NotRunning) {
            tool_.kill();
            tool_.waitForFinished();
        }
        ::unsetenv("XDG_CONFIG_HOME");
    }

    void start(const std::vector<std::string>& args) {
        QStringList arguments;
        for (const std::string& a : args) {
            arguments << QString::fromStdString(a);
        }
        // QProcess truncates these files at each start, so after several runs out() and err() show
        // only the latest one.
        tool_.setStandardOutputFile(QString::fromStdString(config.file("out")));
        tool_.setStandardErrorFile(QString::fromStdString(config.file("err")));
        tool_.start(QStringLiteral(SORVANTA_DEMO_INSTRUMENT), arguments);
        ASSERT_TRUE(tool_.waitForStarted()) << SORVANTA_DEMO_INSTRUMENT;
    }

    // Sends the tool a signal, as a user's Ctrl-C (SIGINT) or the system (SIGTERM) does.
    void send_signal(int number) {
        ASSERT_EQ(::kill(static_cast<pid_t>(tool_.processId()), number), 0);
    }

    // The exit status once the tool has ended, or nullopt if it did not within the deadline or
    // was ended by a signal it did not handle.
    std::optional<int> wait_exit() {
        if (!tool_.waitForFinished(kPatienceMs) || tool_.exitStatus() != QProcess::NormalExit) {
            return std::nullopt;
        }
        return tool_.exitCode();
    }

    [[nodiscard]] std::string out() const { return read_file(config.file("out")); }
    [[nodiscard]] std::string err() const { return read_file(config.file("err")); }

    TempDir config;

  private:
    QProcess tool_;
};

class DemoInstrumentEnds : public DemoInstrument, public ::testing::WithParamInterface<int> {};

TEST_P(DemoInstrumentEnds, AliasGoesWhenTheInstrumentEnds) {
    const std::string alias = port_alias_path(3);
    start({"--com", "3", "--rate", "50"});
    // The link appearing is the sign that the tool is ready; its target can't be read earlier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return is_link(alias); }, kPatienceMs)) << err();

    // The alias points at a live pseudo-terminal that the component can open.
    const std::string target = link_target(alias);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0) << target;
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    QtTicker ticker;
    SerialPort port(ticker, system_local_time);
    ASSERT_EQ(port.open(config_for(ComPort{3})).number, 0);
    std::string received;
    // Three whole lines in a row, such as "ST,+0012.345 g", must appear somewhere. The [\s\S]* on
    // both sides accepts partial lines around them, and is used because a dot doesn't match line
    // breaks.
    const std::regex three_lines(R"([\s\S]*(ST,[+-]\d{4}\.\d{3} g\r\n){3}[\s\S]*)");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Bytes are gathered over the polls, since a line may be split between two reads.
            received += port.read(0).bytes;
            return std::regex_match(received, three_lines);
        },
        kPatienceMs))
        << received;
    port.close();

    send_signal(GetParam());
    // Status 0 means that the tool handled the signal and ended by itself; death by the signal
    // would give nullopt.
    EXPECT_EQ(wait_exit(), std::optional<int>(0)) << err();
    EXPECT_FALSE(is_link(alias));
    EXPECT_NE(out().find(alias), std::string::npos) << out();
}

INSTANTIATE_TEST_SUITE_P(Signals, DemoInstrumentEnds, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& row) {
                             return std::string(row.param == SIGINT ? "Interrupt" : "Terminate");
                         });

TEST_F(DemoInstrument, LeavesAliasesItDidNotMakeAlone) {
    // The tool has not run yet, so the directory for the two aliases must be made here.
    std::filesystem::create_directories(ports_directory());
    write_file(config.file("elsewhere"), "");
    ASSERT_EQ(::symlink(config.file("elsewhere").c_str(), port_alias_path(1).c_str()), 0);
    // COM 1 is taken by a link and COM 2 by a regular file, so both kinds of occupied name are
    // tried.
    write_file(port_alias_path(2), "a file of the user's");

    for (const char* com : {"1", "2"}) {
        SCOPED_TRACE(com);
        start({"--com", com});
        EXPECT_NE(wait_exit(), std::optional<int>(0));
        const std::string alias = port_alias_path(static_cast<std::int16_t>(std::atoi(com)));
        EXPECT_NE(err().find(alias + " already exists"), std::string::npos) << err();
    }
    // Checked after both runs: the refusal must also have left the link's target and the file's
    // bytes as they were.
    EXPECT_EQ(link_target(port_alias_path(1)), config.file("elsewhere"));
    EXPECT_EQ(read_file(port_alias_path(2)), "a file of the user's");
}

TEST_F(DemoInstrument, HelpListsTheOptions) {
    start({"--help"});
    EXPECT_EQ(wait_exit(), std::optional<int>(0));
    EXPECT_NE(out().find("--rate"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(ports_directory()));
}

TEST_F(DemoInstrument, BadOptionsEndWithStatus2) {
    // A zero and a non-number for each numeric option, then an option that doesn't exist.
    for (const char* bad : {"--rate=0", "--rate=fast", "--com=0", "--com=x", "--loud"}) {
        SCOPED_TRACE(bad);
        start({bad});
        EXPECT_EQ(wait_exit(), std::optional<int>(2));
        EXPECT_FALSE(err().empty());
    }
    // Bad options must be refused before the tool makes anything on disk.
    EXPECT_FALSE(std::filesystem::exists(ports_directory()));
}

}  // namespace
}  // namespace sorvanta::test
