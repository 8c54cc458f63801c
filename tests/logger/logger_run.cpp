// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/logger/logger_run.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/waiting.h"

namespace sorvanta::test {

// Runs the logger as a child process with private directories and lets a test watch it from
// outside. The constructor launches it, and the destructor kills it if it is still running. In
// between, the waiting methods turn Qt's event loop while take_streams moves what has arrived into
// two strings that only grow, so text once seen stays found. Signals, CPU time and descriptors go
// by process id and need a live process. The free functions at the end bring the logger and a
// pseudo-terminal instrument into step and examine what was recorded.
LoggerRun::LoggerRun(const std::vector<std::string>& arguments, std::function<void()> child_setup) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto home = QString::fromStdString(home_.path());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    // HOME and XDG_DATA_HOME are replaced whatever they were; this one is filled in only when
    // absent, so the child reads the same configuration as the test process.
    if (!environment.contains(QStringLiteral("XDG_CONFIG_HOME"))) {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    }
    process_.setProcessEnvironment(environment);
    if (child_setup) {
        process_.setChildProcessModifier(std::move(child_setup));
    }
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    process_.start(QStringLiteral(SORVANTA_LOGGER), list);
    // A constructor cannot return a failure, so it is recorded and construction goes on; signal()
    // then returns false.
    if (!process_.waitForStarted(kPatienceMs)) {
        ADD_FAILURE() << "cannot start " << SORVANTA_LOGGER;
    }
}

LoggerRun::~LoggerRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

// Takes only what has already arrived, without blocking. Reading empties QProcess's buffers, so
// each byte is appended once.
void LoggerRun::take_streams() {
    output_ += process_.readAllStandardOutput().toStdString();
    errors_ += process_.readAllStandardError().toStdString();
}

bool LoggerRun::wait_for(const std::function<bool()>& condition) {
    return QTest::qWaitFor(
        [&] {
            take_streams();
            return condition();
        },
        kPatienceMs);
}

bool LoggerRun::wait_for_output(const std::string& text) {
    return wait_for([&] { return output_.find(text) != std::string::npos; });
}

bool LoggerRun::wait_for_errors(const std::string& text) {
    return wait_for([&] { return errors_.find(text) != std::string::npos; });
}

const std::string& LoggerRun::output() {
    take_streams();
    return output_;
}

const std::string& LoggerRun::errors() {
    take_streams();
    return errors_;
}

bool LoggerRun::signal(int number) {
    const qint64 pid = process_.processId();
    // kill() with pid 0 would signal the test's own process group, and processId() is 0 when
    // nothing runs.
    return process_.state() == QProcess::Running && pid > 0 &&
           ::kill(static_cast<pid_t>(pid), number) == 0;
}

std::optional<int> LoggerRun::wait_for_exit() {
    const bool ended = process_.waitForFinished(kPatienceMs);
    // Read after the wait, so that what the process wrote just before ending is included.
    take_streams();
    if (!ended || process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}

double LoggerRun::cpu_seconds() const {
    std::istringstream stat(read_file("/proc/" + std::to_string(process_.processId()) + "/stat"));
    std::string field;
    // utime and stime are the 14th and 15th fields; the name (2nd) has no spaces here.
    double ticks = 0;
    // For example, 30 user and 20 system ticks at 100 ticks a second give 0.5.
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string LoggerRun::descriptor(int fd) const {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(process_.processId()) + "/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

bool synchronise(LoggerRun& logger, PtyInstrument& instrument) {
    const std::string probe = std::string(kProbe) + "\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Sent again on each round, since a probe that arrives before the port is open may be
        // lost; several may therefore be recorded.
        if (!instrument.write_all(std::string(kProbe) + "\r\n")) {
            return false;
        }
        // The logger prints a record within a few milliseconds of the line going quiet.
        if (QTest::qWaitFor([&] { return logger.output().find(probe) != std::string::npos; },
                            100)) {
            return true;
        }
    }
    return false;
}

std::size_t lines_of(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    std::istringstream in(text);
    // The whole line must match: "SYNC" counts twice in "SYNC\nSYNC\nxSYNC\n".
    for (std::string each; std::getline(in, each);) {
        count += each == line ? 1 : 0;
    }
    return count;
}

std::vector<std::string> data_files(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    // With the error code, a missing directory gives an empty list instead of an exception. The
    // order of entries is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sorvanta::test
