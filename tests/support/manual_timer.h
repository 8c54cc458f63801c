// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>

#include "core/ticker.h"

namespace sorvanta::test {

// A timer ticked by the test itself, for the loop driven by hand: it only remembers whether it
// runs and at what interval, and never runs its owner's handler (the test calls it).
class ManualTimer final : public Timer {
  public:
    void start(std::chrono::milliseconds every) override {
        interval = every;
        ++starts;
    }
    void stop() override { interval.reset(); }
    [[nodiscard]] bool active() const override { return interval.has_value(); }

    [[nodiscard]] bool running() const { return interval.has_value(); }

    std::optional<std::chrono::milliseconds> interval;  // empty while stopped
    int starts = 0;
};

}  // namespace sorvanta::test
