/*
 * Drives a loop from inside its own event waits: play() hands over the loop, waiting passes
 * advance the queued steps, and tick count and script position carry over from one play() to the
 * next.
 */
#include "tests/loop/scripted_host.h"

#include <memory>

namespace sorvanta::test {

void ScriptedHost::process_events(bool wait_for_more) {
    RecordingWindow::process_events(wait_for_more);
    if (!wait_for_more) {
        ++quick_passes;
        return;
    }
    ++tick_;
    while (next_ < steps_.size() && steps_[next_]()) {
        ++next_;
    }
    // Reaching the limit counts as a timeout even when the last step finished in this same tick.
    if (loop_ != nullptr && tick_ >= max_ticks_) {
        timed_out_ = true;
    }
    if (loop_ != nullptr && (script_done() || timed_out_)) {
        loop_->request_end();
    }
    state_.tim_flag = kTrue;
}

void ScriptedHost::set_display_text(const std::string& text) {
    RecordingWindow::set_display_text(text);
    displays.emplace_back(tick_, text);
}

void ScriptedHost::set_status_panel(int panel, const std::string& text) {
    RecordingWindow::set_status_panel(panel, text);
    if (panel == 3) {
        phases.emplace_back(tick_, text);
    }
}

ScriptedHost& ScriptedHost::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

ScriptedHost& ScriptedHost::act(std::function<void()> action) {
    return then([action = std::move(action)] {
        action();
        return true;
    });
}

ScriptedHost& ScriptedHost::wait_ticks(int count) {
    auto left = std::make_shared<int>(count);
    // For a count of 2 the calls see 2, 1 and 0, so the step finishes two ticks after its first
    // call; copies of it share one counter.
    return then([left] { return (*left)-- <= 0; });
}

bool ScriptedHost::play(AcquisitionLoop& loop, int max_ticks) {
    loop_ = &loop;
    max_ticks_ = tick_ + max_ticks;
    timed_out_ = false;
    loop.run();
    loop_ = nullptr;
    return !timed_out_;
}

}  // namespace sorvanta::test
