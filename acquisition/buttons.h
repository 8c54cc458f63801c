#pragma once

#include "acquisition/acquisition_loop.h"
#include "acquisition/comm_control.h"
#include "acquisition/kvtm37_def.h"
#include "acquisition/window_ops.h"

namespace sorvanta {

// START and STOP, for the main window's buttons and for drivers that have none.

// Only while stopped: asks for a run, which the acquisition loop begins after its tick wait.
// Returns whether anything changed.
bool press_start(kvtm37_def& state);

// Only while a run is requested or going on: stops it, shows "Stop..." and closes the port, and
// tells the loop (when given), so a START right after it begins a fresh run. Returns whether
// anything changed; when stopped already, neither the panel nor the port is touched.
bool press_stop(kvtm37_def& state, CommControl& port, WindowOps& window,
                AcquisitionLoop* loop = nullptr);

}  // namespace sorvanta
