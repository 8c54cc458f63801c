// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/port.h"

namespace sorvanta {

// The kernel's per-line error counters, as far as the port-event codes need them.
struct LineCounters {
    std::uint32_t brk = 0;
    std::uint32_t frame = 0;
    std::uint32_t overrun = 0;
    std::uint32_t buf_overrun = 0;
    std::uint32_t parity = 0;

    friend bool operator==(const LineCounters&, const LineCounters&) = default;
};

// Reads the counters of the line open on fd; nullopt where the line has none (a
// pseudo-terminal) or the reading failed.
using LineCounterSource = std::function<std::optional<LineCounters>(int fd)>;

// The kernel's counters (TIOCGICOUNT).
[[nodiscard]] std::optional<LineCounters> read_kernel_counters(int fd);

// The line events of the counters that rose from `before` to `now`, in the order break, frame,
// overrun, buffer overrun, parity. A counter that went down (a driver reset) raises nothing.
[[nodiscard]] std::vector<LineEvent> counter_rises(const LineCounters& before,
                                                   const LineCounters& now);

}  // namespace sorvanta
