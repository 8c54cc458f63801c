/*
 * Handles the start and stop presses through one shared flag: start only clears it, while the
 * first stop raises it, closes an open port and notifies the loop.
 */
#include "buttons.h"

namespace sorvanta {

void press_start(kvtm37_def& state) {
    if (state.stop_flag == kTrue) {
        state.stop_flag = kFalse;
    }
}

void press_stop(kvtm37_def& state, CommControl& port, WindowOps& window, AcquisitionLoop* loop) {
    if (state.stop_flag != kFalse) {
        return;
    }
    state.stop_flag = kTrue;
    window.set_status_panel(3, "Stop...");
    if (port.PortOpen()) {
        port.PortOpen(false);
    }
    if (loop != nullptr) {
        loop->note_stop();
    }
}

}  // namespace sorvanta
