// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/local_time.h"

#include <ctime>

namespace sorvanta {

// Keeps the fields of the second last converted and sets the milliseconds in a copy, so the kept
// fields serve every reading within that second.
LocalTime LocalTimeConverter::at(const timespec& real) {
    // An empty second_ equals no time, so the first call converts; so does a clock set back.
    if (second_ != real.tv_sec) {
        std::tm parts{};
        localtime_r(&real.tv_sec, &parts);
        fields_ = LocalTime{
            .year = static_cast<std::uint16_t>(parts.tm_year + 1900),
            .month = static_cast<std::uint16_t>(parts.tm_mon + 1),
            .day = static_cast<std::uint16_t>(parts.tm_mday),
            .hour = static_cast<std::uint16_t>(parts.tm_hour),
            .minute = static_cast<std::uint16_t>(parts.tm_min),
            .second = static_cast<std::uint16_t>(parts.tm_sec),
        };
        second_ = real.tv_sec;
    }
    LocalTime now = fields_;
    // Cuts rather than rounds: 999,999,999 ns gives 999, never 1000.
    now.millisecond = static_cast<std::uint16_t>(real.tv_nsec / 1000000);
    return now;
}

LocalTime system_local_time() {
    // One per thread, because at() rewrites its kept fields without a lock.
    thread_local LocalTimeConverter converter;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return converter.at(now);
}

}  // namespace sorvanta
