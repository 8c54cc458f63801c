/*
 * Turns the waits of an acquisition loop into counted ticks that drive a script. play() lends the
 * loop to process_events, which advances the script on each waiting pass and ends the loop when
 * the script is done or the limit is reached. Display and phase texts are stamped with the same
 * tick count.
 */
#include "tests/support/scripted_host.h"

namespace sorvanta::test {

void ScriptedHost::process_events(bool wait_for_more) {
    RecordingWindow::process_events(wait_for_more);
    if (!wait_for_more) {
        ++quick_passes;
        return;
    }
    ++ticks_;
    const bool done = script.advance();
    if (loop_ != nullptr && ticks_ >= max_ticks_) {
        timed_out_ = true;
    }
    if (loop_ != nullptr && (done || timed_out_)) {
        loop_->end();
    }
    tick();
}

void ScriptedHost::set_display_text(const std::string& text) {
    RecordingWindow::set_display_text(text);
    displays.emplace_back(ticks_, text);
}

void ScriptedHost::set_status_panel(StatusPanel panel, std::string_view text) {
    RecordingWindow::set_status_panel(panel, text);
    if (panel == StatusPanel::kPhase) {
        phases.emplace_back(ticks_, std::string(text));
    }
}

bool ScriptedHost::play(AcquisitionLoop& loop, int max_ticks) {
    loop_ = &loop;
    // The limit counts from the present tick: at tick 120, a max_ticks of 50 gives 170.
    max_ticks_ = ticks_ + max_ticks;
    timed_out_ = false;
    loop.run();
    loop_ = nullptr;
    return !timed_out_;
}

}  // namespace sorvanta::test
