// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/session_events.h"
#include "core/settings.h"
#include "logger/notice_lines.h"
#include "logger/output_stream.h"
#include "logger/record_printer.h"
#include "mqtt/session_publishing.h"
#include "session/acquisition_session.h"
#include "session/port_watch.h"
#include "session/qt_ticker.h"

namespace sorvanta {

// The logger without a window, wired once: the session, records on standard output (unless
// quiet), what the window would show in boxes and the label on standard error, and the wait
// for a port that is not there yet (the port watch). Every timer comes from the logger's one
// ticker. Needs a QCoreApplication and lives on its thread; the streams must outlive it.
// Publishing to a broker, when the settings name one, tells on standard error too: a failure to
// mend, the broker gone away and back.
class LoggerProgram : private PublisherListener {
  public:
    LoggerProgram(Settings settings, bool quiet, OutputStream& out, OutputStream& err);
    LoggerProgram(const LoggerProgram&) = delete;
    LoggerProgram& operator=(const LoggerProgram&) = delete;

    // START, now or once the port is there (a device server's at once). A device that has just
    // appeared may not be ours to open for a moment, while the system sets it up: the run waits
    // one more look for that before it starts and lets the port set-up say what is wrong. A port
    // gone again by the time the run opens it is waited for again, quietly. The wait is told
    // once, when it begins.
    void begin();
    // Publishing as the settings say, its position named by the settings file read (with the
    // port); before begin(). A publisher that cannot begin is one line on standard error, and
    // the records go on into the data files.
    void publish(const std::string& settings_file);
    // END, as the window's does: the session ends, and so does the application's event loop
    // once control is back in it, with status 0.
    void end();
    // Once the event loop has ended: the records not printed yet go out, and whatever the
    // streams keep gets a moment to leave.
    void finish();

  private:
    // The run started; false when the port was gone again by then, and the run stopped.
    bool begin_run();

    // PublisherListener: each a line naming the port.
    void on_publish_failure(const Message& message) override;
    void on_broker_away(std::string_view line) override;
    void on_broker_back(std::string_view line) override;

    OutputStream& out_;
    OutputStream& err_;
    QtTicker ticker_;
    AcquisitionSession session_;
    NoticeLines notices_;
    std::optional<RecordPrinter> printer_;
    PortWatch wait_;
    SessionObservers::Subscription notices_listening_;
    SessionObservers::Subscription printer_listening_;
    // Last: it tells the lines above until it goes.
    std::optional<SessionPublishing> publishing_;
};

}  // namespace sorvanta
