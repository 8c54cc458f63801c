// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>

#include <optional>
#include <string>

namespace sorvanta::test {

// The headless logger as a process of its own, on COM1 and a data directory, with this
// process's environment (the COM1 alias's XDG_CONFIG_HOME among it) or the one given. Its
// standard input is a pipe held here, so it ends by itself should the test die first; what it
// writes on standard error is kept for the test and shown on the test's own at the end.
class LoggerProcess {
  public:
    explicit LoggerProcess(
        const std::string& data_dir,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~LoggerProcess();
    LoggerProcess(const LoggerProcess&) = delete;
    LoggerProcess& operator=(const LoggerProcess&) = delete;

    // Waits until the logger has printed `line`; everything it printed is in output().
    bool wait_for_line(const std::string& line);
    [[nodiscard]] const std::string& output();
    // What it wrote on standard error so far.
    [[nodiscard]] const std::string& errors();

    // SIGKILL; true when that is what ended it.
    bool kill();
    // Sends it a signal; false when it is not running.
    bool signal(int number);
    // Its exit code once it has ended by itself; none when it was killed by a signal or is
    // still running when the wait is over.
    [[nodiscard]] std::optional<int> wait_for_exit();

  private:
    QProcess process_;
    std::string output_;
    std::string errors_;
};

}  // namespace sorvanta::test
