// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pty/pty_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// build/sorvanta-logger as a process of its own, with a home, a configuration directory (this
// process's, where a test's COM alias is, or one of its own) and a data directory (for the rescue
// file) that are the test's, never those of whoever runs the tests.
class LoggerRun {
  public:
    // `child_setup`, when given, runs in the child before the program starts (to give it other
    // standard streams).
    explicit LoggerRun(const std::vector<std::string>& arguments,
                       std::function<void()> child_setup = {});
    ~LoggerRun();
    LoggerRun(const LoggerRun&) = delete;
    LoggerRun& operator=(const LoggerRun&) = delete;

    // Waits until standard output, or standard error, holds `text`.
    bool wait_for_output(const std::string& text);
    bool wait_for_errors(const std::string& text);
    // Waits for the condition, reading both streams meanwhile.
    bool wait_for(const std::function<bool()>& condition);
    [[nodiscard]] const std::string& output();
    [[nodiscard]] const std::string& errors();

    bool signal(int number);
    // Its exit status once it has ended by itself; none when a signal killed it or it is still
    // running when the patience is over.
    [[nodiscard]] std::optional<int> wait_for_exit();
    // CPU time the process has used so far, in seconds.
    [[nodiscard]] double cpu_seconds() const;

    [[nodiscard]] const std::string& data_home() const { return home_.path(); }
    // What the process's descriptor `fd` is ("pipe:[1234]", a path).
    [[nodiscard]] std::string descriptor(int fd) const;

  private:
    void take_streams();

    TempDir home_;
    QProcess process_;
    std::string output_;
    std::string errors_;
};

// Sends a probe line to the logger until its record shows on standard output: the port is then
// open and synchronised, and what is sent next becomes records. The data files hold every probe
// shown; the number of them is in the output.
bool synchronise(LoggerRun& logger, PtyInstrument& instrument);
inline constexpr const char* kProbe = "SYNC";

// How many times `line` stands as a line of its own in `text` ("\n" ended).
[[nodiscard]] std::size_t lines_of(const std::string& text, const std::string& line);

// The data files of a directory, by name.
[[nodiscard]] std::vector<std::string> data_files(const std::string& dir);

}  // namespace sorvanta::test
