// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

// Runs other programs for the benches through posix_spawn, with no shell between. ChildProcess
// follows a long-running one: start() sends its output to a log, running() polls and reaps it, and
// wait_for() and the destructor are built on running(), so the wait status is collected in one
// place. run_tool() instead blocks until a tool has ended and returns what it wrote.
extern char** environ;

namespace sorvanta::bench {

namespace {

// The pointers borrow from args, which has to outlive the spawn call; the closing null is how
// posix_spawn finds the end.
std::vector<char*> argv_of(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                                const std::string& log_path, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the log is opened on standard output, so both streams share that file and its
    // offset.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, argv_of(argv).data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        error = "cannot start " + argv[0] + ": " + std::strerror(failed);
        return std::nullopt;
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_) {
    // The moved-from object must not kill or reap the child that now belongs to the new one.
    other.pid_ = -1;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && running()) {
        ::kill(pid_, SIGKILL);
        wait_for(std::chrono::seconds(10));
    }
}

bool ChildProcess::running() {
    if (status_ || pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    // The kernel hands out the status of an ended child once, so it is kept here for later calls.
    if (got == pid_) {
        status_ = status;
        return false;
    }
    return got == 0;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        // Checked after running(), so a zero timeout still reports a child that has already ended.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string describe_status(int wait_status) {
    if (WIFEXITED(wait_status)) {
        return "status " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        return "killed by signal " + std::to_string(WTERMSIG(wait_status)) + " (" +
               ::strsignal(WTERMSIG(wait_status)) + ")";
    }
    return "wait status " + std::to_string(wait_status);
}

ToolResult run_tool(const std::vector<std::string>& argv) {
    ToolResult result;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, argv.at(0).c_str(), &actions, nullptr, argv_of(argv).data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (failed == 0) {
        char chunk[4096];
        // read gives 0 only once each write end is closed, hence the close of our own copy above.
        // Reading to the end before waitpid keeps a tool from blocking on a full pipe.
        for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) != 0;) {
            if (n > 0) {
                result.out.append(chunk, static_cast<std::size_t>(n));
            } else if (errno != EINTR) {
                break;
            }
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A signal is told as a shell does: SIGKILL, 9, becomes 137.
        result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(pipe_fds[0]);
    return result;
}

}  // namespace sorvanta::bench
