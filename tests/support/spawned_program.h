// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sorvanta::test {

// Starts `program` (a path, no shell between) with its arguments, its input empty and its
// output and errors appended to `output`; its pid, or -1 with errno set when it cannot be
// started. posix_spawn, not QProcess: a QProcess's child leaves ThreadSanitizer blind to the
// order of the test's threads from then on.
[[nodiscard]] pid_t spawn_program(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& output);

}  // namespace sorvanta::test
