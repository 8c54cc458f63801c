#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <string>

#include "acquisition/acquisition_loop.h"
#include "acquisition/data_channel.h"
#include "acquisition/file_system.h"
#include "acquisition/kept_records.h"
#include "acquisition/kvtm37_def.h"
#include "acquisition/local_clock.h"
#include "acquisition/rescue_file.h"
#include "acquisition/sync_worker.h"
#include "acquisition/window_ops.h"
#include "session/reconnect_watch.h"

namespace sorvanta {

class MSComm;

// Whether port events reach the window.
enum class PortEvents {
    kShown,    // line errors and the disconnection reach the label, with a beep
    kUnwired,  // left out, for runs that look at the loop alone
};

// What a session is made with besides the state and the window.
struct SessionOptions {
    Clock clock = system_local_time;
    FileSystem* files = &posix_file_system();
    PortEvents port_events = PortEvents::kShown;
    std::size_t kept_limit_bytes = KeptRecords::kDefaultLimitBytes;
    // Where records still kept at END go when their data file cannot take them, and where the
    // line that says so goes.
    std::string rescue_directory = user_rescue_directory();
    std::function<void(const std::string& line)> rescue_report = write_standard_error;
};

// One acquisition session: the serial port component MSComm1, the data channel and the
// acquisition loop, wired together: every run sets the port up through Init_Comm, and port
// events reach the port-event handler. A port that goes away during a run is watched for and
// opened again when it comes back ("Com<n> : Reconnected" in the label), without STOP and
// START; a run whose Init_Comm opens the port clears a disconnection the label still shows.
// The main window holds one; the headless window and a session make the program without
// widgets. Lives on the window's thread and needs a QCoreApplication there.
class AcquisitionSession : public QObject {
    Q_OBJECT

  public:
    // The state and the window must outlive the session.
    AcquisitionSession(kvtm37_def& state, WindowOps& window, SessionOptions options = {},
                       QObject* parent = nullptr);
    ~AcquisitionSession() override;
    AcquisitionSession(const AcquisitionSession&) = delete;
    AcquisitionSession& operator=(const AcquisitionSession&) = delete;

    // The acquisition loop; returns only after end() (see AcquisitionLoop::run).
    void run() { loop_.run(); }
    [[nodiscard]] bool running() const { return loop_.running(); }
    // START, STOP and END, as the main window's buttons press them.
    bool start() { return loop_.start(); }
    // STOP and END also end the watch for a port that went away.
    bool stop();
    void end();

    [[nodiscard]] MSComm& port() { return *port_; }
    // Records that could not be written yet.
    [[nodiscard]] const KeptRecords& kept() const { return loop_.kept(); }
    // The watch for a port that went away during a run.
    [[nodiscard]] const ReconnectWatch& reconnect_watch() const { return reconnect_; }

  private:
    // Each run's port set-up.
    void begin_run();
    // OnComm of the port: the label, and the watch after a disconnection.
    void on_port_event();
    void reconnected();

    kvtm37_def& state_;
    WindowOps& window_;
    MSComm* port_;     // a child of this session, so it goes with it
    SyncWorker sync_;  // puts what the channel writes on the disk; outlives it
    DataChannel channel_;
    AcquisitionLoop loop_;
    bool shows_port_events_;
    // The last port event the label shows is the disconnection.
    bool label_shows_disconnection_ = false;
    ReconnectWatch reconnect_;
};

}  // namespace sorvanta
