#pragma once

#include <utility>

#include "acquisition/kvtm37_def.h"
#include "session/acquisition_session.h"
#include "ui/frm_kvtm37.h"

namespace sorvanta {

// The program with its window: the main window and the acquisition session it drives, which
// shows what happens on the window. main() makes one; tests of the whole window do too.
struct MainProgram {
    explicit MainProgram(kvtm37_def settings, SessionOptions options = {})
        : session(std::move(settings), window.window_ops(), std::move(options)) {
        window.attach(session);
    }
    // The session goes first: what the window shows of its records goes before it.
    ~MainProgram() { window.detach(); }
    MainProgram(const MainProgram&) = delete;
    MainProgram& operator=(const MainProgram&) = delete;

    Frm_Kvtm37 window;  // first made, last gone: the session shows on it to its end
    AcquisitionSession session;
};

}  // namespace sorvanta
