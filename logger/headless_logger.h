// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

#include "core/settings.h"
#include "logger/headless_window.h"
#include "session/acquisition_session.h"
#include "session/qt_ticker.h"

namespace sorvanta {

// The program without its widgets: the headless window and an acquisition session over it,
// wired as the main window's program is, on a ticker of its own unless the options give one.
// Needs a QCoreApplication and lives on its thread.
struct HeadlessLogger {
    explicit HeadlessLogger(Settings settings = {}, SessionOptions options = {})
        : ticker(options.ticker != nullptr ? *options.ticker : own_ticker),
          session(std::move(settings), window, on(ticker, std::move(options))) {}

    [[nodiscard]] const Settings& settings() const { return session.settings(); }

    // END, as the window's END does: the session ends and so does the application's event loop
    // once control is back in it, with status 0.
    void end() {
        session.end();
        QCoreApplication::exit(0);
    }

    QtTicker own_ticker;
    Ticker& ticker;  // every timer of the logger's comes from it
    HeadlessWindow window;
    AcquisitionSession session;

  private:
    static SessionOptions on(Ticker& ticker, SessionOptions options) {
        options.ticker = &ticker;
        return options;
    }
};

}  // namespace sorvanta
