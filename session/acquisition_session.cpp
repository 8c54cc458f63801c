// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/acquisition_session.h"

#include <algorithm>

#include "core/texts.h"
#include "session/port_setup.h"
#include "session/port_events.h"

namespace sorvanta {

AcquisitionSession::AcquisitionSession(Settings settings, WindowOps& window,
                                       SessionOptions options, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      window_(window),
      port_(port_ticker_, options.clock, this),
      sync_(*options.files),
      channel_(*options.files, &sync_),
      tick_timer_(
          [this] {
              ++ticks_;
              loop_.on_tick();
          },
          this),
      loop_(
          settings_, port_, window_, tick_timer_, [this] { begin_run(); }, std::move(options.clock),
          channel_, options.kept_limit_bytes),
      shows_port_events_(options.port_events == PortEvents::kShown),
      reconnect_(
          port_, [this](const PortLocation& location) { return port_.device_of(location); },
          [this] { reconnected(); }) {
    setObjectName(QStringLiteral("session"));
    port_.setObjectName(QStringLiteral("port"));
    loop_.rescue_kept_in(std::move(options.rescue_directory), std::move(options.rescue_report));
    loop_.on_record([this](const RecordEvent& record) { show_record(record); });
    port_.set_listener(this);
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
    return port_.write(text).number;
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
    if (const auto failure = set_up_port(port_, settings_)) {
        window_.message_box(*failure);
    }
    // The disconnection no longer holds once the port is open again.
    if (label_shows_disconnection_ && port_.is_open()) {
        window_.set_label_caption(text::kNoPortEvent);
        label_shows_disconnection_ = false;
    }
}

void AcquisitionSession::on_readable() {
    loop_.on_readable();
}

void AcquisitionSession::on_line_event(LineEvent event) {
    if (shows_port_events_) {
        report_port_event(event, settings_, window_);
        if (port_event_text(event)) {
            label_shows_disconnection_ = event == LineEvent::kHangUp;
        }
    }
    if (event == LineEvent::kHangUp && loop_.running()) {
        // The line is gone for now: what the run wrote goes on the disk at once.
        loop_.sync_files();
        reconnect_.begin(port_.config());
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
