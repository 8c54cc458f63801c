// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

#include "core/settings.h"
#include "session/acquisition_session.h"
#include "session/qt_ticker.h"
#include "serial/port_device.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"

namespace sorvanta {

// The program with its window: the main window and the acquisition session it drives, which
// shows what happens on the window. main() makes one; tests of the whole window do too. A
// device path given as the port gets its COM number at once; the settings are written to the
// settings file at each Close of the Setting window. Every timer of the window's and the
// session's comes from the program's one ticker, the program's own unless the options give one.
struct MainProgram {
    explicit MainProgram(Settings settings, SessionOptions options = {})
        : ticker(options.ticker != nullptr ? *options.ticker : own_ticker),
          window(ticker),
          session(with_com_number(std::move(settings), window.window_ops()), window.window_ops(),
                  on(ticker, std::move(options))) {
        window.attach(session);
        QObject::connect(
            &window, &MainWindow::settings_closed, &window,
            [this](const Settings& closed) { save_settings(closed, window.window_ops()); });
    }
    // The session goes first: what the window shows of its records goes before it.
    ~MainProgram() { window.detach(); }
    MainProgram(const MainProgram&) = delete;
    MainProgram& operator=(const MainProgram&) = delete;

    QtTicker own_ticker;
    Ticker& ticker;
    MainWindow window;  // first made, last gone: the session shows on it to its end
    AcquisitionSession session;

  private:
    static SessionOptions on(Ticker& ticker, SessionOptions options) {
        options.ticker = &ticker;
        return options;
    }
};

}  // namespace sorvanta
