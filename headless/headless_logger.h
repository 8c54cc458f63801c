#pragma once

#include "acquisition/kvtm37_def.h"
#include "headless/headless_window.h"
#include "session/acquisition_session.h"

namespace sorvanta {

// The program without its widgets: the shared state, the headless window and an acquisition
// session over them. Needs a QCoreApplication and lives on its thread.
struct HeadlessLogger {
    explicit HeadlessLogger(SessionOptions options = {})
        : session(state, window, std::move(options)) {}

    kvtm37_def state;
    HeadlessWindow window;
    AcquisitionSession session;
};

}  // namespace sorvanta
