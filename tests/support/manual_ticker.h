// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ticker.h"

namespace sorvanta::test {

// A ticker whose time stands until the test moves it on, so a test of anything that keeps time
// takes no time of its own. Moving time on runs the handlers of the timers that fall due
// meanwhile, in the order they fall due, each with now() standing at its moment; timers due at
// the same moment run in the order they were started (a repeating timer that has just run
// counts as started again then). A handler may start, stop, make and destroy timers, its own
// among them: a timer started by a handler counts from the handler's moment. Timers may
// outlive the ticker (they no longer run). Nothing here needs an event loop.
class ManualTicker final : public Ticker {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Handler runs in one move of time beyond which a timer is taken never to rest.
    static constexpr int kMostRuns = 1'000'000;

    // Time starts an hour after the clock's epoch.
    ManualTicker();
    ~ManualTicker() override;
    ManualTicker(const ManualTicker&) = delete;
    ManualTicker& operator=(const ManualTicker&) = delete;

    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override;
    [[nodiscard]] TimePoint now() const override;

    // Moves time on by `span`, running every timer that falls due up to and at its end, a
    // repeating one as often as it falls due. A timer of interval 0 falls due at once and again
    // after each run for as long as it runs, as the event loop would run it whenever it has
    // nothing else to do; advance(0ms) runs those alone. Throws std::logic_error after kMostRuns
    // runs: a timer that never rests.
    void advance(std::chrono::milliseconds span);
    // Moves time on to when the next timer falls due and runs every timer due then; false, and
    // time standing, when no timer runs.
    bool advance_to_next();

    // When the next timer falls due; nothing while no timer runs.
    [[nodiscard]] std::optional<TimePoint> next_due() const;
    // The running timers' intervals, in the order the timers were made: what would wake the
    // program.
    [[nodiscard]] std::vector<std::chrono::milliseconds> running() const;
    // Timers made and not yet gone.
    [[nodiscard]] std::size_t timers() const;

    struct State;

  private:
    void run_until(TimePoint until);

    std::shared_ptr<State> state_;
};

}  // namespace sorvanta::test
