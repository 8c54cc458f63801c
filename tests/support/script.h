// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace sorvanta::test {

// What a user and an instrument do, step by step, played from inside the program's own waits
// (the acquisition loop's tick waits, a message box's event loop), where clicks and arriving
// bytes are handled too. A step returns true when it is done; the next one then runs at once.
class Script {
  public:
    using Step = std::function<bool()>;

    Script& then(Step step);
    Script& act(std::function<void()> action);
    // Lets this many turns pass (see advance) before going on.
    Script& wait_turns(int count);

    // One turn: runs the steps that are ready. Returns whether every step is done.
    bool advance();
    [[nodiscard]] bool done() const { return next_ >= steps_.size(); }
    // The first step not done yet, for failure messages.
    [[nodiscard]] std::size_t step() const { return next_; }

  private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

// Plays a script in real time while `run` runs an event loop (the acquisition loop, or the
// application's): every 2 ms a turn of the script runs inside that loop's waits. Once the
// script is done, or `deadline` has passed, `finish` runs once; it must make `run` return
// (END, closing the window). Returns whether the script ran to its end.
[[nodiscard]] bool play_in_real_time(Script& script, const std::function<void()>& run,
                                     const std::function<void()>& finish,
                                     std::chrono::milliseconds deadline = std::chrono::seconds(30));

}  // namespace sorvanta::test
