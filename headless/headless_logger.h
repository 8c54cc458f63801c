#pragma once

#include "acquisition/acquisition_loop.h"
#include "acquisition/data_channel.h"
#include "acquisition/file_system.h"
#include "acquisition/kvtm37_def.h"
#include "acquisition/local_clock.h"
#include "headless/headless_window.h"
#include "serial/mscomm.h"

namespace sorvanta {

// The program without its widgets, wired as the main window wires it: the shared state, the
// serial component, the headless window, the data files (over `files`) and the acquisition
// loop, which sets the port up through Init_Comm. Port events reach MSComm1_OnComm unless
// left unwired for a run that looks at the loop alone. Needs a QCoreApplication and lives on
// its thread.
struct HeadlessLogger {
    enum class PortEvents { Shown, Unwired };

    explicit HeadlessLogger(Clock clock, FileSystem& files = posix_file_system(),
                            PortEvents port_events = PortEvents::Shown);

    kvtm37_def state;
    MSComm port;
    HeadlessWindow window;
    DataChannel channel;
    AcquisitionLoop loop;
};

}  // namespace sorvanta
