// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/local_time.h"

#include <sys/time.h>

#include <ctime>

namespace sorvanta {

LocalTime system_local_time() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm parts{};
    localtime_r(&now.tv_sec, &parts);
    return LocalTime{
        .year = static_cast<std::uint16_t>(parts.tm_year + 1900),
        .month = static_cast<std::uint16_t>(parts.tm_mon + 1),
        .day = static_cast<std::uint16_t>(parts.tm_mday),
        .hour = static_cast<std::uint16_t>(parts.tm_hour),
        .minute = static_cast<std::uint16_t>(parts.tm_min),
        .second = static_cast<std::uint16_t>(parts.tm_sec),
        .millisecond = static_cast<std::uint16_t>(now.tv_usec / 1000),
    };
}

}  // namespace sorvanta
