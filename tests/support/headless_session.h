// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

#include <utility>

#include "core/session_events.h"
#include "core/settings.h"
#include "session/acquisition_session.h"
#include "session/qt_ticker.h"
#include "tests/support/recording_listener.h"

namespace sorvanta::test {

// The program without its widgets: an acquisition session with a recording listener subscribed
// from the start, as the main window's program has its window. Needs a QCoreApplication and
// lives on its thread. Its timers come from a ticker of its own unless the options give one.
struct HeadlessSession {
    explicit HeadlessSession(Settings settings = {}, SessionOptions options = {})
        : ticker(options.ticker != nullptr ? *options.ticker : own_ticker),
          session(std::move(settings), on(ticker, std::move(options))),
          listening(session.subscribe(events)) {}

    [[nodiscard]] const Settings& settings() const { return session.settings(); }

    // END, as the window's END does: the session ends and so does the application's event loop
    // once control is back in it, with status 0.
    void end() {
        session.end();
        QCoreApplication::exit(0);
    }

    QtTicker own_ticker;
    Ticker& ticker;  // every timer of the session's comes from it
    RecordingListener events;
    AcquisitionSession session;
    SessionObservers::Subscription listening;

  private:
    static SessionOptions on(Ticker& ticker, SessionOptions options) {
        options.ticker = &ticker;
        return options;
    }
};

}  // namespace sorvanta::test
