// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_program.h"

#include <QCoreApplication>

#include <chrono>
#include <utility>

#include "core/texts.h"

namespace sorvanta {

namespace {
// How long the end waits for a slow reader of standard output or error: a stream nobody reads
// must not keep the logger from ending when it is told to.
constexpr std::chrono::milliseconds kEndPatience{1000};
}  // namespace

LoggerProgram::LoggerProgram(Settings settings, bool quiet, OutputStream& out, OutputStream& err)
    : out_(out),
      err_(err),
      session_(std::move(settings)),
      notices_(err, session_.settings()),
      wait_(session_, [this] { notices_.port_line(text::kWaitingForPort); }),
      notices_listening_(session_.subscribe(notices_)) {
    if (!quiet) {
        printer_.emplace(out_, [this](const std::string& line) { notices_.line(line); });
        printer_listening_ = session_.subscribe(*printer_);
    }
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
