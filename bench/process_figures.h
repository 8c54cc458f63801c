// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvanta::bench {

// What /proc says of a running process, summed over all its threads.
struct ProcessSample {
    std::chrono::steady_clock::time_point at;
    double cpu_seconds = 0;  // user + system
    std::uint64_t context_switches =
        0;  // voluntary + involuntary: each is a wake-up or a preemption
};

// Empty when the process is gone.
[[nodiscard]] std::optional<ProcessSample> sample_process(pid_t pid);

// Share of one core and wake-ups per second between two samples.
struct Rates {
    double cpu_percent = 0;
    double wakeups_per_second = 0;
};
[[nodiscard]] Rates rates_between(const ProcessSample& from, const ProcessSample& to);

// VmHWM in KiB; 0 when it cannot be read.
[[nodiscard]] std::uint64_t peak_resident_kib(pid_t pid);

// Whether one of the process's descriptors is open on `path` (a pseudo-terminal slave).
[[nodiscard]] bool holds_open(pid_t pid, const std::string& path);

// The Xvfb process serving `display` (":99" or ":99.0"), so the painting the window asks of
// the X server can be shown beside the program's own CPU.
[[nodiscard]] std::optional<pid_t> find_x_server(const std::string& display);

}  // namespace sorvanta::bench
