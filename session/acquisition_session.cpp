// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/acquisition_session.h"

#include "session/qt_ticker.h"

#include "core/escapes.h"
#include "core/texts.h"
#include "serial/port_error.h"
#include "session/port_events.h"
#include "session/port_setup.h"

#include <utility>
#include <variant>

namespace sorvanta {

AcquisitionSession::AcquisitionSession(Settings settings, SessionOptions options, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      own_ticker_(options.ticker == nullptr ? std::make_unique<QtTicker>() : nullptr),
      ticker_(options.ticker != nullptr ? *options.ticker : *own_ticker_),
      port_(ticker_, options.clock, this, settings_.port),
      tap_(port_, options.clock),
      sync_(*options.files),
      channel_(*options.files, &sync_),
      tick_timer_(ticker_.make_timer([this] {
          ++ticks_;
          loop_.on_tick();
      })),
      loop_(
          settings_, tap_, observers_, *tick_timer_, [this] { begin_run(); },
          std::move(options.clock), channel_, options.kept_limit_bytes),
      shows_port_events_(options.port_events == PortEvents::kShown),
      reconnect_(tap_, ticker_,
                 ReconnectWatch::Hooks{
                     .device_of =
                         [this](const PortLocation& location) { return port_.device_of(location); },
                     .reopened = [this] { reopened(); },
                     .reconnected = [this] { reconnected(); },
                 }),
      requests_(
          ticker_, [this](std::string_view bytes) { return send(bytes); },
          [this] {
              if (shows_port_events_) {
                  tell_port_event(PortEvent::Kind::kRequestNotSent);
              }
          }) {
    setObjectName(QStringLiteral("session"));
    loop_.rescue_kept_in(std::move(options.rescue_directory));
    port_.set_listener(this);
}

AcquisitionSession::~AcquisitionSession() = default;

bool AcquisitionSession::start() {
    if (!loop_.start()) {
        return false;
    }
    // After the loop has discarded what waited: the answer is the first thing to come.
    if (port_.is_open()) {
        requests_.begin(request_bytes(), settings_.request_interval);
    }
    return true;
}

bool AcquisitionSession::stop() {
    requests_.end();
    reconnect_.end();
    return loop_.stop();
}

void AcquisitionSession::end() {
    requests_.end();
    reconnect_.end();
    loop_.end();
}

std::string AcquisitionSession::request_bytes() const {
    return decode_escapes(settings_.request).value_or(std::string());
}

int AcquisitionSession::send(std::string_view text) {
    return tap_.write(text).number;
}

void AcquisitionSession::begin_run() {
    reconnect_.end();  // a new run opens the port itself
    awaiting_port_ = false;
    PortError number;
    if (auto failure = set_up_port(tap_, settings_, &number)) {
        const bool awaited = number.number == port_error::kNoSuchPort && await_port();
        observers_.tell(&SessionListener::on_failure,
                        failed_start_message(std::move(*failure), awaited));
    }
    // The disconnection no longer holds once the port is open again (a device server's once
    // its line is up: on_line_up).
    if (disconnection_told_ && port_.is_open() && port_.reached()) {
        tell_port_event(PortEvent::Kind::kCleared);
        disconnection_told_ = false;
    }
}

void AcquisitionSession::on_readable() {
    loop_.on_readable();
}

void AcquisitionSession::on_line_up() {
    if (!loop_.running() || reconnect_.line_up()) {
        return;
    }
    if (disconnection_told_ && shows_port_events_) {
        tell_port_event(PortEvent::Kind::kCleared);
        disconnection_told_ = false;
    }
}

void AcquisitionSession::opening_failed() {
    // Told once, for the run's own opening, which is then tried again as a port not there at
    // START is looked for; the watch's tries that fail are quiet.
    if (!reconnect_.watching()) {
        awaiting_port_ = true;
        Message message = port_failure(settings_, port_.failure());
        message.informative += message.informative.empty() ? "" : "\n\n";
        message.informative += text::kTriedAgain;
        observers_.tell(&SessionListener::on_failure, message);
    }
    reconnect_.tried_and_failed(port_.config());
}

void AcquisitionSession::on_line_event(LineEvent event) {
    if (event == LineEvent::kHangUp && !port_.reached()) {
        // Not a line lost: an opening that never got it up.
        if (loop_.running()) {
            opening_failed();
        }
        return;
    }
    if (shows_port_events_ && report_port_event(event, settings_, observers_)) {
        disconnection_told_ = event == LineEvent::kHangUp;
        tap_.event(port_event(PortEvent::Kind::kLineEvent, settings_, event));
    }
    if (event == LineEvent::kHangUp && loop_.running()) {
        // The line is gone for now: what the run wrote goes on the disk at once, and nothing is
        // asked of an instrument that is not there.
        requests_.end();
        loop_.sync_files();
        reconnect_.begin(port_.config());
    }
}

bool AcquisitionSession::await_port() {
    const auto config = port_config(settings_);
    if (!std::holds_alternative<PortConfig>(config)) {
        return false;
    }
    reconnect_.begin(std::get<PortConfig>(config));
    awaiting_port_ = reconnect_.watching();
    return awaiting_port_;
}

void AcquisitionSession::reopened() {
    // A port opened again drops what its new connection begins with; one opened for the first
    // time this run synchronises from here, as after any opening.
    if (!awaiting_port_) {
        loop_.note_reconnected(!request_bytes().empty());
    }
}

void AcquisitionSession::reconnected() {
    std::string request = request_bytes();
    if (std::exchange(awaiting_port_, false)) {
        // Opened for the first time this run: the synchronisation counts from here, as after
        // any opening, and a polled instrument is asked from now on.
        if (shows_port_events_) {
            tell_port_event(PortEvent::Kind::kConnected);
            disconnection_told_ = false;
        }
        if (!request.empty()) {
            requests_.begin(std::move(request), settings_.request_interval);
        }
        return;
    }
    if (shows_port_events_) {
        tell_port_event(PortEvent::Kind::kReconnected);
        disconnection_told_ = false;
    }
    if (!request.empty()) {
        port_.discard();
        requests_.begin(std::move(request), settings_.request_interval);
    }
}

void AcquisitionSession::tell_port_event(PortEvent::Kind kind) {
    const PortEvent event = port_event(kind, settings_);
    observers_.tell(&SessionListener::on_port_event, event);
    tap_.event(event);
}

}  // namespace sorvanta
