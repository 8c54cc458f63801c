// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>

#include "core/loop_timer.h"

namespace sorvanta::test {

// The loop's timer, ticked by the test: it only remembers whether it runs and at what interval.
class ManualTimer final : public LoopTimer {
  public:
    void start(std::chrono::milliseconds every) override {
        interval = every;
        ++starts;
    }
    void stop() override { interval.reset(); }

    [[nodiscard]] bool running() const { return interval.has_value(); }

    std::optional<std::chrono::milliseconds> interval;  // empty while stopped
    int starts = 0;
};

}  // namespace sorvanta::test
