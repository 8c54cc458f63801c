// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/reliability/logger_process.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace sorvanta::test {

namespace {
using std::chrono::steady_clock;
// Runs the logger as a child process and gathers its two output streams into strings that only
// grow, so text read while waiting for one line is still there for later checks. The waits for a
// line and for an exit are bounded by this deadline, so a stuck logger fails a test instead of
// hanging it.
constexpr auto kDeadline = std::chrono::seconds(20);
}  // namespace

LoggerProcess::LoggerProcess(const std::string& data_dir, const QProcessEnvironment& environment) {
    process_.setProgram(QStringLiteral(SORVANTA_HEADLESS_LOGGER));
    process_.setArguments({QStringLiteral("1"), QString::fromStdString(data_dir)});
    process_.setProcessEnvironment(environment);
    process_.start();
    if (!process_.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << SORVANTA_HEADLESS_LOGGER;
    }
}

LoggerProcess::~LoggerProcess() {
    // Ended first, so that the read of standard error below also gets its last words.
    kill();
    if (!errors().empty()) {
        std::cerr << "headless logger: " << errors_;
    }
}

bool LoggerProcess::wait_for_line(const std::string& line) {
    const auto deadline = steady_clock::now() + kDeadline;
    // Searches everything gathered so far, so a line that was printed before the call is found at
    // once.
    while (output_.find(line + "\n") == std::string::npos) {
        // The time left shrinks with each read: steady output that lacks the line cannot extend
        // the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0 || !process_.waitForReadyRead(static_cast<int>(left.count()))) {
            return false;
        }
        output_ += process_.readAllStandardOutput().toStdString();
    }
    return true;
}

const std::string& LoggerProcess::output() {
    output_ += process_.readAllStandardOutput().toStdString();
    return output_;
}

const std::string& LoggerProcess::errors() {
    errors_ += process_.readAllStandardError().toStdString();
    return errors_;
}

bool LoggerProcess::kill() {
    if (process_.state() == QProcess::NotRunning) {
        return false;
    }
    process_.kill();
    // False if it exited by itself before the signal took effect.
    return process_.waitForFinished() && process_.exitStatus() == QProcess::CrashExit;
}

bool LoggerProcess::signal(int number) {
    const qint64 pid = process_.processId();
    // A pid of 0 would make ::kill signal the test's own process group.
    return process_.state() == QProcess::Running && pid > 0 &&
           ::kill(static_cast<pid_t>(pid), number) == 0;
}

std::optional<int> LoggerProcess::wait_for_exit() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline);
    if (!process_.waitForFinished(static_cast<int>(ms.count())) ||
        process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}

}  // namespace sorvanta::test
