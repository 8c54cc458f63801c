// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace sorvanta {

// Local time as the stamps and file names need it. Hour is 0-23.
struct LocalTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t millisecond = 0;

    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// Injected wherever the local time is read, so tests can stand at 23:59:59.999.
using Clock = std::function<LocalTime()>;

// The system's local time, to the millisecond.
[[nodiscard]] LocalTime system_local_time();

}  // namespace sorvanta
