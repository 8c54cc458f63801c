// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "acquisition/rescue_file.h"
#include "app/window_publishing.h"
#include "core/session_events.h"
#include "core/settings.h"
#include "serial/port_device.h"
#include "session/acquisition_session.h"
#include "session/qt_ticker.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"
#include "ui/window_view.h"

namespace sorvanta {

// The line at END about the records still kept, on standard error: the window is going.
class RescueOnStandardError final : public SessionListener {
  public:
    void on_rescued(const RescueEvent& rescue) override {
        write_standard_error(std::string(rescue.report));
    }
};

// The program with its window: the main window and the acquisition session it drives, whose
// events the window shows. main() makes one; tests of the whole window do too. A device path
// given as the port gets its COM number at once; the settings are written to the settings file
// at each Close of the Setting window, unless that file was refused at start, and the records
// are published to a broker when they name one. Every timer of the window's and the session's
// comes from the program's one ticker, the program's own unless the options give one.
struct MainProgram {
    explicit MainProgram(Settings settings, SessionOptions options = {})
        : ticker(options.ticker != nullptr ? *options.ticker : own_ticker),
          window(ticker),
          session(with_com_number(std::move(settings), numbering_failure),
                  on(ticker, std::move(options))),
          rescue_listening(session.subscribe(rescue_line)),
          publishing(window, ticker, session, settings_file_path()) {
        window.attach(session);
        if (numbering_failure) {
            window.view().message_box(*numbering_failure);
        }
        publishing.start(session.settings());
        QObject::connect(
            &window, &MainWindow::settings_closed, &window, [this](const Settings& closed) {
                if (const std::optional<Message> failure =
                        save_settings(closed, settings_file_path(), settings_file_refused)) {
                    window.view().message_box(*failure);
                }
                publishing.follow(closed);
            });
    }
    // The session goes first: what the window shows of it stops listening before it.
    ~MainProgram() { window.detach(); }
    MainProgram(const MainProgram&) = delete;
    MainProgram& operator=(const MainProgram&) = delete;

    QtTicker own_ticker;
    Ticker& ticker;
    MainWindow window;  // first made, last gone: the session shows on it to its end
    std::optional<Message> numbering_failure;  // the port's device got no COM number
    // Why the settings file was refused at start, when it was: Close then leaves it alone.
    std::string settings_file_refused;
    RescueOnStandardError rescue_line;
    AcquisitionSession session;
    SessionObservers::Subscription rescue_listening;
    // Publishing to a broker when the settings name one; it stops listening before the session
    // goes.
    WindowPublishing publishing;

  private:
    static SessionOptions on(Ticker& ticker, SessionOptions options) {
        options.ticker = &ticker;
        return options;
    }
};

}  // namespace sorvanta
