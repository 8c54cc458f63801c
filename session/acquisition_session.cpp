// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/acquisition_session.h"

#include <algorithm>

#include "core/comm_control.h"
#include "core/texts.h"
#include "serial/serial_port.h"
#include "session/port_setup.h"
#include "session/port_events.h"

namespace sorvanta {

AcquisitionSession::AcquisitionSession(Settings settings, WindowOps& window,
                                       SessionOptions options, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      window_(window),
      port_(new SerialPort(this)),
      sync_(*options.files),
      channel_(*options.files, &sync_),
      tick_timer_(options.ticker->make_timer([this] {
          ++ticks_;
          loop_.on_tick();
      })),
      loop_(
          settings_, *port_, window_, *tick_timer_, [this] { begin_run(); },
          std::move(options.clock), channel_, options.kept_limit_bytes),
      shows_port_events_(options.port_events == PortEvents::kShown),
      reconnect_(*port_, *options.ticker, [this] { reconnected(); }) {
    setObjectName(QStringLiteral("session"));
    port_->setObjectName(QStringLiteral("port"));
    loop_.rescue_kept_in(std::move(options.rescue_directory), std::move(options.rescue_report));
    loop_.on_record([this](const RecordEvent& record) { show_record(record); });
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

int AcquisitionSession::send(std::string_view text) {
    return port_->Output(text);
}

int AcquisitionSession::add_record_view(RecordView view) {
    const int id = next_view_++;
    record_views_.emplace_back(id, std::move(view));
    return id;
}

void AcquisitionSession::remove_record_view(int view) {
    std::erase_if(record_views_, [view](const auto& entry) { return entry.first == view; });
}

void AcquisitionSession::show_record(const RecordEvent& record) {
    for (const auto& [id, view] : record_views_) {
        view(record);
    }
}

void AcquisitionSession::begin_run() {
    reconnect_.end();  // a new run opens the port itself
    set_up_port(*port_, settings_, window_);
    // The disconnection no longer holds once the port is open again.
    if (label_shows_disconnection_ && port_->PortOpen()) {
        window_.set_label_caption(text::kNoPortEvent);
        label_shows_disconnection_ = false;
    }
}

void AcquisitionSession::on_port_event() {
    const int event = port_->CommEvent();
    if (event == comm_event::kEvReceive) {
        loop_.on_readable();
        return;
    }
    if (shows_port_events_) {
        report_port_event(*port_, settings_, window_);
        if (port_event_text(event)) {
            label_shows_disconnection_ = event == comm_event::kEvDisconnect;
        }
    }
    if (event == comm_event::kEvDisconnect && loop_.running()) {
        // The line is gone for now: what the run wrote goes on the disk at once.
        loop_.sync_files();
        reconnect_.begin();
    }
}

void AcquisitionSession::reconnected() {
    loop_.note_reconnected();
    if (shows_port_events_) {
        window_.set_label_caption(port_label_caption(settings_, text::kReconnected));
        label_shows_disconnection_ = false;
    }
}

}  // namespace sorvanta
