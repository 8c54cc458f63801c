// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/spawned_program.h"

#include <fcntl.h>
#include <spawn.h>

#include <cerrno>

// Starts a program directly with posix_spawn, handing it this process's environment and redirected
// standard streams. The caller gets the pid and has to wait for the child itself.
extern "C" char** environ;

namespace sorvanta::test {

pid_t spawn_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& output) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // This must follow the open of descriptor 1, as the actions run in the order added and errors
    // would otherwise go to the old output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    errno = failure;
    return failure == 0 ? pid : -1;
}

}  // namespace sorvanta::test
