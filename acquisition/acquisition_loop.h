#pragma once

#include <functional>

#include "comm_control.h"
#include "data_channel.h"
#include "kvtm37_def.h"
#include "local_clock.h"
#include "window_ops.h"

namespace sorvanta {

// The program's main loop: waits for START (stop_flag 0), sets up the port, synchronises on the
// third line end, then turns received characters into records, writes each to its data file and
// shows it, until STOP. It runs on the window's thread and yields only inside its tick waits,
// where every other handler of the program runs.
class AcquisitionLoop {
  public:
    AcquisitionLoop(kvtm37_def& state, CommControl& port, WindowOps& window,
                    std::function<void()> init_comm, Clock clock, DataChannel& channel);

    // Entered from the main window's activation; returns only after request_end(). Returns at
    // once when the loop is already running, so activations never nest a second loop.
    void run();
    [[nodiscard]] bool running() const;

    // END: the loop returns at its next step, without touching the port or a file again.
    void request_end();

  private:
    // (members: the loop's own)
};

}  // namespace sorvanta
