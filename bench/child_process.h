// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sorvanta::bench {

// A program started with fixed arguments (no shell between), its output to a log file. Ended
// with SIGKILL when it is still running as this goes, so no failed run leaves it behind.
class ChildProcess {
  public:
    // Empty, with `error` saying why, when it cannot be started.
    static std::optional<ChildProcess> start(const std::vector<std::string>& argv,
                                             const std::string& log_path, std::string& error);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // False once it has ended (and it is then reaped).
    [[nodiscard]] bool running();
    // Waits for its end up to `timeout`; the wait status, or empty when it still runs.
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    // The wait status once ended.
    [[nodiscard]] std::optional<int> status() const { return status_; }

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// "status 0", "killed by signal 9", ...
[[nodiscard]] std::string describe_status(int wait_status);

// Runs a tool found in PATH with fixed arguments and returns its exit status and standard
// output (its errors go to ours). Status 127 when it cannot be started.
struct ToolResult {
    int exit_status = 127;
    std::string out;
};
[[nodiscard]] ToolResult run_tool(const std::vector<std::string>& argv);

}  // namespace sorvanta::bench
