// SPDX-License-Identifier: GPL-3.0-or-later
// build/sorvanta started as a user starts it from a terminal, with no display: what the command
// line and the missing display make of it, and Qt's own options still taken.
#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/texts.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

// The program in a process of its own: no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM
// unless a test names one, and a home of its own.
class Program {
  public:
    Program(const std::vector<const char*>& arguments, const char* qt_qpa_platform) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        if (qt_qpa_platform != nullptr) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qt_qpa_platform);
        }
        const auto home = QString::fromStdString(home_.path());
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        process_.setProcessEnvironment(environment);
        QStringList list;
        for (const char* argument : arguments) {
            list << QString::fromLocal8Bit(argument);
        }
        process_.start(QStringLiteral(SORVANTA_PROGRAM), list);
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    [[nodiscard]] bool started() { return process_.waitForStarted(kPatienceMs); }

    // The exit status, or nullopt when it did not end by the deadline or was ended by a signal.
    std::optional<int> wait_exit() {
        if (!process_.waitForFinished(kPatienceMs) ||
            process_.exitStatus() != QProcess::NormalExit) {
            return std::nullopt;
        }
        out_ = process_.readAllStandardOutput().toStdString();
        err_ = process_.readAllStandardError().toStdString();
        return process_.exitCode();
    }

    // Whether the program has its own handler for `signal` in place: then the window is made
    // and the signal ends it as END does, instead of killing it.
    [[nodiscard]] bool catches(int signal) const {
        std::istringstream status(
            read_file("/proc/" + std::to_string(process_.processId()) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigCgt:")) {
                const std::uint64_t caught = std::stoull(line.substr(7), nullptr, 16);
                return (caught >> (signal - 1) & 1U) != 0;
            }
        }
        return false;
    }

    void send(int signal) {
        ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), signal), 0);
    }

    [[nodiscard]] const std::string& out() const { return out_; }
    [[nodiscard]] const std::string& err() const { return err_; }

  private:
    TempDir home_;
    QProcess process_;
    std::string out_;
    std::string err_;
};

std::string refused(const std::string& why) {
    return why + "\n" + std::string(text::kWindowUsage) + "\n" + std::string(text::kTryHelp) + "\n";
}

struct EndingCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* qt_qpa_platform;  // nullptr: unset
    int status;
    std::string out;
    std::string err;
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramEnds : public testing::TestWithParam<EndingCase> {};

TEST_P(ProgramEnds, WithItsStatusAndWordsBeforeAnyWindow) {
    const EndingCase& c = GetParam();
    Program program(c.arguments, c.qt_qpa_platform);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait_exit(), std::optional<int>(c.status)) << program.err();
    EXPECT_EQ(program.out(), c.out);
    EXPECT_EQ(program.err(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    WithoutDisplay, ProgramEnds,
    testing::Values(
        EndingCase{"Help", {"--help"}, nullptr, 0, text::window_help(), ""},
        EndingCase{"Version", {"--version"}, nullptr, 0, "sorvanta " SORVANTA_VERSION "\n", ""},
        EndingCase{
            "UnknownOption", {"--bogus"}, nullptr, 2, "", refused(text::unknown_option("--bogus"))},
        EndingCase{"QtOptionLacksItsValue",
                   {"-style"},
                   nullptr,
                   2,
                   "",
                   refused(text::option_needs_value("-style"))},
        EndingCase{"NoDisplay", {}, nullptr, 1, "", std::string(text::kNoDisplay) + "\n"},
        EndingCase{"NoDisplayForDefaultSettings",
                   {"--default-settings"},
                   nullptr,
                   1,
                   "",
                   std::string(text::kNoDisplay) + "\n"},
        EndingCase{"NoDisplayForX11", {}, "xcb", 1, "", std::string(text::kNoDisplay) + "\n"},
        EndingCase{"NoDisplayForX11ByOption",
                   {"-platform", "xcb"},
                   "offscreen",
                   1,
                   "",
                   std::string(text::kNoDisplay) + "\n"}),
    case_name<EndingCase>);

struct RunningCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* qt_qpa_platform;
};

void PrintTo(const RunningCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramRuns : public testing::TestWithParam<RunningCase> {};

// A platform that needs no display lets Qt go on: the window is made, and a SIGTERM ends the
// program as END does.
TEST_P(ProgramRuns, OnAPlatformWithoutDisplay) {
    const RunningCase& c = GetParam();
    Program program(c.arguments, c.qt_qpa_platform);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.catches(SIGTERM); }, kPatienceMs))
        << "the program never took SIGTERM: " << program.wait_exit().value_or(-1) << " "
        << program.err();
    program.send(SIGTERM);
    EXPECT_EQ(program.wait_exit(), std::optional<int>(0)) << program.err();
    EXPECT_EQ(program.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    QtOptions, ProgramRuns,
    testing::Values(RunningCase{"PlatformAndStyleOptions",
                                {"-platform", "offscreen", "-style", "Fusion", "-reverse"},
                                nullptr},
                    RunningCase{"PlatformVariableAndDefaultSettings",
                                {"--default-settings", "-qwindowtitle", "Balance"},
                                "offscreen"}),
    case_name<RunningCase>);

}  // namespace
}  // namespace sorvanta::test
