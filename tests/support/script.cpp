// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/script.h"

#include <QTimer>

#include <memory>

namespace sorvanta::test {

Script& Script::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

Script& Script::act(std::function<void()> action) {
    return then([action = std::move(action)] {
        action();
        return true;
    });
}

Script& Script::wait_turns(int count) {
    // The count lives on the heap so that copies of the step share it and the lambda can change it
    // without being mutable.
    auto left = std::make_shared<int>(count);
    // With a count of 2 the step answers false, false, then true: two turns end here and the third
    // goes on.
    return then([left] { return (*left)-- <= 0; });
}

bool Script::advance() {
    // A step that answers false ends the turn and is called again in the next one.
    while (next_ < steps_.size() && steps_[next_]()) {
        ++next_;
    }
    return done();
}

bool play_in_real_time(Script& script, const std::function<void()>& run,
                       const std::function<void()>& finish, std::chrono::milliseconds deadline) {
    const auto started = std::chrono::steady_clock::now();
    bool finished = false;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const bool done = script.advance();
        // The timer may fire again before run returns; finished keeps finish to a single call.
        if (!finished && (done || std::chrono::steady_clock::now() - started > deadline)) {
            finished = true;
            finish();
        }
    });
    turns.start(std::chrono::milliseconds(2));
    run();
    return script.done();
}

}  // namespace sorvanta::test
