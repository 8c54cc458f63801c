// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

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

// Real time to local time, converting the date and time of day once a second: within the same
// second of real time only the milliseconds change, so a reading costs no look at the time zone.
// Time zones and their changes of offset (summer time) move by whole seconds, so a second
// converted once holds for all of it.
class LocalTimeConverter {
  public:
    [[nodiscard]] LocalTime at(const timespec& real);

  private:
    std::optional<std::time_t> second_;  // the second last converted
    LocalTime fields_;
};

// The system's local time, to the millisecond: one read of the real-time clock (no system call)
// and, once a second, a conversion to local time. Each thread converts for itself.
[[nodiscard]] LocalTime system_local_time();

}  // namespace sorvanta
