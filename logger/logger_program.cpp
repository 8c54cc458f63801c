// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_program.h"

#include <chrono>
#include <string>
#include <utility>

#include "core/texts.h"
#include "serial/serial_port.h"
#include "session/port_setup.h"

namespace sorvanta {

namespace {
// How long the end waits for a slow reader of standard output or error: a stream nobody reads
// must not keep the logger from ending when it is told to.
constexpr std::chrono::milliseconds kEndPatience{1000};

SessionOptions options_writing_to(OutputStream& err) {
    SessionOptions options;
    options.rescue_report = [&err](const std::string& line) { (void)err.write(line + "\n"); };
    return options;
}
}  // namespace

LoggerProgram::LoggerProgram(Settings settings, bool quiet, OutputStream& out, OutputStream& err)
    : out_(out),
      err_(err),
      logger_(std::move(settings), options_writing_to(err)),
      notices_(err, logger_.settings()),
      wait_(logger_.ticker, PortWatch::Hooks{
                                .over = [this] { return logger_.session.ended(); },
                                .device = [this] { return port_path(logger_.settings()); },
                                .take = [this] { return begin_run(); },
                            }) {
    logger_.window.on_message = [this](const std::string& text) { notices_.message_box(text); };
    logger_.window.on_label = [this](const std::string& text) { notices_.label_caption(text); };
    if (!quiet) {
        printer_.emplace(out_, logger_.ticker,
                         [this](const std::string& line) { notices_.line(line); });
        logger_.session.add_record_view(
            [this](const RecordEvent& record) { printer_->print(record); });
    }
}

void LoggerProgram::begin() {
    if (!wait_.take_or_watch()) {
        notices_.port_line(text::kWaitingForPort);
    }
}

bool LoggerProgram::begin_run() {
    AcquisitionSession& session = logger_.session;
    session.start();
    if (!session.port().PortOpen() && !PortWatch::there(port_path(session.settings()))) {
        session.stop();
        return false;
    }
    return true;
}

void LoggerProgram::finish() {
    if (printer_) {
        printer_->flush();
    }
    out_.drain(kEndPatience);
    err_.drain(kEndPatience);
}

}  // namespace sorvanta
