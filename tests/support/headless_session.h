// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

#include <utility>

#include "core/session_events.h"
#include "core/settings.h"
#include "session/acquisition_session.h"
#include "tests/support/recording_listener.h"

namespace sorvanta::test {

// The program without its widgets: an acquisition session with a recording listener subscribed
// from the start, as the main window's program has its window. Needs a QCoreApplication and
// lives on its thread.
struct HeadlessSession {
    explicit HeadlessSession(Settings settings = {}, SessionOptions options = {})
        : session(std::move(settings), std::move(options)), listening(session.subscribe(events)) {}

    [[nodiscard]] const Settings& settings() const { return session.settings(); }

    // END, as the window's END does: the session ends and so does the application's event loop
    // once control is back in it, with status 0.
    void end() {
        session.end();
        QCoreApplication::exit(0);
    }

    RecordingListener events;
    AcquisitionSession session;
    SessionObservers::Subscription listening;
};

}  // namespace sorvanta::test
