// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

#include "core/settings.h"
#include "logger/headless_window.h"
#include "session/acquisition_session.h"

namespace sorvanta {

// The program without its widgets: the headless window and an acquisition session over it,
// wired as the main window's program is. Needs a QCoreApplication and lives on its thread.
struct HeadlessLogger {
    explicit HeadlessLogger(Settings settings = {}, SessionOptions options = {})
        : session(std::move(settings), window, std::move(options)) {}

    [[nodiscard]] const Settings& settings() const { return session.settings(); }

    // END, as the window's END does: the session ends and so does the application's event loop
    // once control is back in it, with status 0.
    void end() {
        session.end();
        QCoreApplication::exit(0);
    }

    HeadlessWindow window;
    AcquisitionSession session;
};

}  // namespace sorvanta
