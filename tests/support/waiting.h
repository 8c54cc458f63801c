// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <time.h>

namespace sorvanta::test {

// How long a test waits for what must come (QTest::qWaitFor), in milliseconds: far longer than
// it ever takes, so that only something that never comes fails a test on a slow machine.
inline constexpr int kPatienceMs = 20000;

// CPU time this process has used, in seconds: for checks that a wait sleeps instead of spinning.
inline double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace sorvanta::test
