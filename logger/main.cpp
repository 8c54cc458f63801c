// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>

#include <string>

#include "core/texts.h"
#include "logger/logger_command_line.h"
#include "logger/logger_program.h"
#include "logger/logger_settings.h"
#include "logger/output_stream.h"
#include "session/termination_signals.h"

namespace {
// Lines on standard error are few; a stalled reader of them is not worth more memory.
constexpr std::size_t kErrorBacklogBytes = std::size_t{64} << 10;
}  // namespace

int main(int argc, char* argv[]) {
    const sorvanta::LoggerCommandLine command = sorvanta::read_logger_command_line(argc, argv);
    if (command.action == sorvanta::LoggerCommandLine::Action::kExit) {
        return sorvanta::tell(command);
    }
    // A standard stream the logger was started without would be the number the first data file
    // opened gets, and a line meant for the stream would land among its records.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) < 0) {
            (void)::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
    // A reader of standard output that goes away (| head) ends the printing, not the logger.
    ::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Sorvanta"));

    sorvanta::OutputStream out(STDOUT_FILENO);
    sorvanta::OutputStream err(STDERR_FILENO, kErrorBacklogBytes);
    const sorvanta::LoggerStart start =
        sorvanta::logger_start(command.options, sorvanta::users_settings_sources());
    for (const std::string& line : start.lines) {
        (void)err.write(line + "\n");
    }
    if (!start.settings) {
        err.drain(std::chrono::seconds(1));
        return sorvanta::kLoggerExitCannotStart;
    }

    sorvanta::LoggerProgram program(*start.settings, command.options.quiet, out, err);
    // A shutdown, a logout or Ctrl+C is END: the port is closed, records still kept get their
    // last try, and the status is 0. One that comes before the event loop runs waits there.
    const sorvanta::TerminationSignals termination([&program](int) { program.end(); });
    if (termination.failure() != 0) {
        (void)err.write(sorvanta::text::signals_not_handled(termination.failure()) + "\n");
    }
    program.publish(start.settings_file);
    program.begin();
    const int status = QCoreApplication::exec();
    program.finish();
    return status;
}
