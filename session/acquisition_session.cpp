#include "session/acquisition_session.h"

#include "acquisition/comm_control.h"
#include "acquisition/texts.h"
#include "serial/init_comm.h"
#include "serial/mscomm.h"
#include "serial/port_events.h"

namespace sorvanta {

AcquisitionSession::AcquisitionSession(kvtm37_def& state, WindowOps& window, SessionOptions options,
                                       QObject* parent)
    : QObject(parent),
      state_(state),
      window_(window),
      port_(new MSComm(this)),
      sync_(*options.files),
      channel_(*options.files, &sync_),
      loop_(
          state_, *port_, window_, [this] { begin_run(); }, std::move(options.clock), channel_,
          options.kept_limit_bytes),
      shows_port_events_(options.port_events == PortEvents::kShown),
      reconnect_(*port_, [this] { reconnected(); }) {
    setObjectName(QStringLiteral("session"));
    port_->setObjectName(QStringLiteral("MSComm1"));
    loop_.rescue_kept_in(std::move(options.rescue_directory), std::move(options.rescue_report));
    // Wired in loop-only runs too: the watch for a pulled adapter starts from the disconnection.
    port_->OnComm = [this] { on_port_event(); };
}

AcquisitionSession::~AcquisitionSession() = default;

bool AcquisitionSession::stop() {
    reconnect_.end();
    return loop_.stop();
}

void AcquisitionSession::end() {
    reconnect_.end();
    loop_.end();
}

void AcquisitionSession::begin_run() {
    reconnect_.end();  // a new run opens the port itself
    Init_Comm(*port_, state_, window_);
    // The disconnection no longer holds once the port is open again.
    if (label_shows_disconnection_ && port_->PortOpen()) {
        window_.set_label_caption(text::kNoPortEvent);
        label_shows_disconnection_ = false;
    }
}

void AcquisitionSession::on_port_event() {
    const int event = port_->CommEvent();
    if (shows_port_events_) {
        MSComm1_OnComm(*port_, state_, window_);
        if (port_event_text(event)) {
            label_shows_disconnection_ = event == comm_event::kEvDisconnect;
        }
    }
    if (event == comm_event::kEvDisconnect && state_.stop_flag == kFalse && loop_.running() &&
        !loop_.ended()) {
        reconnect_.begin();
    }
}

void AcquisitionSession::reconnected() {
    loop_.note_reconnected();
    if (shows_port_events_) {
        window_.set_label_caption(text::port_event_caption(port_->CommPort(), text::kReconnected));
        label_shows_disconnection_ = false;
    }
}

}  // namespace sorvanta
