// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "core/local_time.h"

namespace sorvanta::test {

// A clock that stands where the test puts it. Copies of clock() share the same time.
class FixedClock {
  public:
    explicit FixedClock(LocalTime start) : now_(std::make_shared<LocalTime>(start)) {}

    void set(LocalTime time) { *now_ = time; }
    [[nodiscard]] LocalTime now() const { return *now_; }

    [[nodiscard]] Clock clock() const {
        return [now = now_] { return *now; };
    }

  private:
    std::shared_ptr<LocalTime> now_;
};

// 25 May 2005, hh:mm:ss.ms: the date the examples use.
[[nodiscard]] inline LocalTime may25(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                                     std::uint16_t ms = 0) {
    return LocalTime{2005, 5, 25, hour, minute, second, ms};
}

}  // namespace sorvanta::test
