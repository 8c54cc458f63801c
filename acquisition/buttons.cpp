/*
 * Turns START and STOP into changes of the caller's stop_flag, each acting only from the opposite
 * value, so a repeated press returns false and touches nothing.
 */
#include "acquisition/buttons.h"

namespace sorvanta {

namespace {
constexpr int kPhasePanel = 3;
}  // namespace

bool press_start(kvtm37_def& state) {
    if (state.stop_flag != kTrue) {
        return false;
    }
    state.stop_flag = kFalse;
    return true;
}

bool press_stop(kvtm37_def& state, CommControl& port, WindowOps& window, AcquisitionLoop* loop) {
    if (state.stop_flag != kFalse) {
        return false;
    }
    state.stop_flag = kTrue;
    window.set_status_panel(kPhasePanel, "Stop...");
    // A run can be stopped before its port has opened; then there is nothing to close.
    if (port.PortOpen()) {
        port.PortOpen(false);
    }
    if (loop != nullptr) {
        loop->note_stop();
    }
    return true;
}

}  // namespace sorvanta
