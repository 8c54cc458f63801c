// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_program.h"

#include <QCoreApplication>

#include <chrono>
#include <utility>

#include "core/texts.h"
#include "mqtt/publish_texts.h"
#include "serial/serial_port.h"
#include "session/port_setup.h"
#include "session/session_port.h"

namespace sorvanta {

namespace {
SessionOptions on(Ticker& ticker) {
    SessionOptions options;
    options.ticker = &ticker;
    return options;
}

// How long the end waits for a slow reader of standard output or error: a stream nobody reads
// must not keep the logger from ending when it is told to.
constexpr std::chrono::milliseconds kEndPatience{1000};
}  // namespace

LoggerProgram::LoggerProgram(Settings settings, bool quiet, OutputStream& out, OutputStream& err)
    : out_(out),
      err_(err),
      session_(std::move(settings), on(ticker_)),
      notices_(err, session_.settings()),
      wait_(ticker_, PortWatch::Hooks{
                         .over = [this] { return session_.ended(); },
                         .device = [this] { return port_path(session_.settings()); },
                         .take = [this] { return begin_run(); },
                     }),
      notices_listening_(session_.subscribe(notices_)) {
    if (!quiet) {
        printer_.emplace(out_, ticker_, [this](const std::string& line) { notices_.line(line); });
        printer_listening_ = session_.subscribe(*printer_);
    }
}

void LoggerProgram::begin() {
    if (port_kind(session_.settings().port) == PortKind::kNetwork) {
        // A device server has no device to wait for: the run starts at once, and the session
        // connects again by itself for as long as it cannot be reached.
        session_.start();
        return;
    }
    if (!wait_.take_or_watch()) {
        notices_.port_line(text::kWaitingForPort);
    }
}

void LoggerProgram::publish(const std::string& settings_file) {
    PublisherListener& lines = *this;
    publishing_.emplace(
        ticker_, lines, [this](SessionListener& listener) { return session_.subscribe(listener); },
        settings_file);
    if (const std::optional<Message> failure = publishing_->start(session_.settings())) {
        on_publish_failure(*failure);
    }
}

void LoggerProgram::on_publish_failure(const Message& message) {
    notices_.port_line(text::failure_line(message));
}

void LoggerProgram::on_broker_away(std::string_view line) {
    notices_.port_line(line);
}

void LoggerProgram::on_broker_back(std::string_view line) {
    notices_.port_line(line);
}

bool LoggerProgram::begin_run() {
    session_.start();
    if (!session_.port().is_open() && !PortWatch::there(port_path(session_.settings()))) {
        session_.stop();
        return false;
    }
    return true;
}

void LoggerProgram::end() {
    session_.end();
    QCoreApplication::exit(0);
}

void LoggerProgram::finish() {
    if (printer_) {
        printer_->flush();
    }
    out_.drain(kEndPatience);
    err_.drain(kEndPatience);
}

}  // namespace sorvanta
