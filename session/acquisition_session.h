// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/acquisition_loop.h"
#include "acquisition/data_channel.h"
#include "acquisition/kept_records.h"
#include "acquisition/rescue_file.h"
#include "acquisition/sync_worker.h"
#include "core/file_system.h"
#include "core/local_time.h"
#include "core/port.h"
#include "core/session_events.h"
#include "core/settings.h"
#include "core/ticker.h"
#include "session/line_tap.h"
#include "session/reconnect_watch.h"
#include "session/requests.h"
#include "session/session_control.h"
#include "session/session_port.h"

namespace sorvanta {

// Whether port events are told.
enum class PortEvents {
    kShown,    // line errors, the disconnection, the reconnection and its clearing are told
    kUnwired,  // left out, for runs that look at the loop alone
};

// What a session is made with besides the settings.
struct SessionOptions {
    // Where the session's timers come from: the program's one ticker, which must outlive the
    // session. Without one, the session has a Qt ticker of its own.
    Ticker* ticker = nullptr;
    Clock clock = system_local_time;
    FileSystem* files = &posix_file_system();
    PortEvents port_events = PortEvents::kShown;
    std::size_t kept_limit_bytes = KeptRecords::kDefaultLimitBytes;
    // Where records still kept at END go when their data file cannot take them (on_rescued
    // tells where they went).
    std::string rescue_directory = user_rescue_directory();
};

// One acquisition session: the settings, the port, the data channel,
// the acquisition loop and its timer tick timer, wired together: every run sets the port up through
// set_up_port, what the port receives drives the loop, and port events are told (the session is
// the port's listener). The port is of the kind the settings' location needs (a serial line, or
// a device server's on the network: SessionPort). A port that goes away during a run is watched
// for and opened again when it comes back (kReconnected), without STOP and START; a run whose
// opening gets its line up clears a disconnection told last (kCleared). A port not there at
// START (failure 2), or a device server that cannot be reached then, is told once (on_failure),
// watched for or tried again the same way and opened when it can be (kConnected), the run
// synchronising from then on. With a request set, a polled instrument is asked while the run's
// port is open (Requests), through send(), the Send button's way out; a refusal is told as
// kRequestNotSent. What happens is told to the listeners subscribed (subscribe()). Lives on the
// application's thread and needs a QCoreApplication there.
class AcquisitionSession : public QObject, public SessionControl, public PortListener {
    Q_OBJECT

  public:
    explicit AcquisitionSession(Settings settings, SessionOptions options = {},
                                QObject* parent = nullptr);
    ~AcquisitionSession() override;
    AcquisitionSession(const AcquisitionSession&) = delete;
    AcquisitionSession& operator=(const AcquisitionSession&) = delete;

    // START; a port that opened is asked the request at once.
    bool start() override;
    // STOP and END also end the watch for a port that went away.
    bool stop() override;
    void end() override;
    [[nodiscard]] bool running() const override { return loop_.running(); }
    [[nodiscard]] bool ended() const { return loop_.ended(); }
    [[nodiscard]] AcquisitionLoop::Phase phase() const { return loop_.phase(); }

    [[nodiscard]] const Settings& settings() const override { return settings_; }
    void set_settings(const Settings& settings) override { settings_ = settings; }
    [[nodiscard]] const std::string& data_file() const override { return loop_.data_file(); }

    // The one way out to the instrument, for the Send button and the requests alike.
    int send(std::string_view text) override;

    [[nodiscard]] SessionObservers::Subscription subscribe(SessionListener& listener) override {
        return observers_.subscribe(listener);
    }
    [[nodiscard]] LineObservers::Subscription watch_line(LineListener& listener) override {
        return tap_.subscribe(listener);
    }

    [[nodiscard]] Port& port() { return port_; }

    // What the port tells: received characters drive the loop; line events reach the label, and
    // a disconnection starts the watch; an opening that failed after it returned is told and
    // tried again; a line up again after a try is a reconnection.
    void on_readable() override;
    void on_line_event(LineEvent event) override;
    void on_line_up() override;
    // Records that could not be written yet.
    [[nodiscard]] const KeptRecords& kept() const { return loop_.kept(); }
    // The watch for a port that went away during a run.
    [[nodiscard]] const ReconnectWatch& reconnect_watch() const { return reconnect_; }
    // The requests to a polled instrument.
    [[nodiscard]] const Requests& requests() const { return requests_; }
    // Whether tick timer runs, and how often it has ticked.
    [[nodiscard]] bool ticking() const { return tick_timer_->active(); }
    [[nodiscard]] std::uint64_t ticks() const { return ticks_; }

  private:
    // Each run's port set-up.
    void begin_run();
    void opening_failed();
    // A port not there at START: watched for, to be opened when it appears. Whether it is.
    bool await_port();
    void reopened();
    void reconnected();
    void tell_port_event(PortEvent::Kind kind);
    // The request of the settings as the bytes it stands for; empty for none.
    [[nodiscard]] std::string request_bytes() const;

    Settings settings_;
    // Declared before everything that tells: the listeners are told to the end.
    SessionObservers observers_;
    std::unique_ptr<Ticker> own_ticker_;  // when the options gave none
    Ticker& ticker_;
    SessionPort port_;  // its line a child of this session, so it is found among them
    // The port as everything of the session reaches it: the line's watchers see what passes.
    LineTap tap_;
    SyncWorker sync_;  // puts what the channel writes on the disk; outlives it
    DataChannel channel_;
    std::unique_ptr<Timer> tick_timer_;
    AcquisitionLoop loop_;
    bool shows_port_events_;
    // The last port event told is the disconnection.
    bool disconnection_told_ = false;
    // The watch is for a port not there at START (or not reached then), not for one that went
    // away.
    bool awaiting_port_ = false;
    ReconnectWatch reconnect_;
    Requests requests_;
    std::uint64_t ticks_ = 0;
};

}  // namespace sorvanta
