// SPDX-License-Identifier: GPL-3.0-or-later
// A logger without widgets, for tests that must kill the program: the serial component with
// its port-event handler, the port set-up, the acquisition loop and the data files, driven by
// the headless window, with START pressed at once. Stamping is off; the clock is the system's.
//
// usage: headless_logger <COM number> <data directory>
//
// Prints on stdout, one line each and at once, the phase of status panel 3 whenever it changes
// ("phase: Initialize...") and every message box ("message: ..."). The phase is looked at from
// a timer, which only runs inside the loop's waits, so "phase: Initialize..." comes after the
// port has been opened and its waiting input discarded: from then on, what the instrument
// sends counts. The logger ends as END does when its standard input reaches its end, so it
// never outlives the test that started it, and on SIGTERM, SIGINT or SIGHUP; then it prints the
// last record it completed ("last record: ...") and its status is 0. Records still kept at the
// end go to the rescue file of $XDG_DATA_HOME, named on standard error. Being a test helper, it
// opens only a COM number that has an alias, never the serial device the number would
// otherwise name.

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "logger/headless_logger.h"
#include "serial/port_names.h"
#include "session/termination_signals.h"

namespace {

constexpr std::chrono::milliseconds kPhaseWatch{5};

void say(const std::string& what, const std::string& text) {
    std::printf("%s: %s\n", what.c_str(), text.c_str());
    std::fflush(stdout);
}

bool parse_com_port(std::string_view text, std::int16_t& port) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, port);
    return error == std::errc() && at == end && port >= 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::int16_t com_port = 0;
    if (argc != 3 || !parse_com_port(argv[1], com_port) || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: %s <COM number> <data directory>\n", argv[0]);
        return 2;
    }

    using namespace sorvanta;
    struct stat alias {};
    if (::lstat(port_alias_path(com_port).c_str(), &alias) != 0) {
        std::fprintf(stderr, "%s: COM%d has no alias under the ports directory\n", argv[0],
                     static_cast<int>(com_port));
        return 2;
    }
    Settings settings;
    settings.port = ComPort{com_port};
    settings.data_directory = argv[2];
    HeadlessLogger logger(settings);
    HeadlessWindow& window = logger.window;
    window.on_message = [](const std::string& text) { say("message", text); };

    std::string phase;
    QTimer phase_watch;
    QObject::connect(&phase_watch, &QTimer::timeout, [&] {
        if (window.panel(StatusPanel::kPhase) != phase) {
            phase = window.panel(StatusPanel::kPhase);
            say("phase", phase);
        }
    });
    phase_watch.start(kPhaseWatch);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            input.setEnabled(false);
            logger.end();
        }
    });

    // As END, from the event loop; one that comes before the event loop runs waits there for it.
    const TerminationSignals termination([&logger](int) { logger.end(); });
    if (termination.failure() != 0) {
        std::fprintf(stderr, "%s: cannot take the termination signals: %s\n", argv[0],
                     std::strerror(termination.failure()));
        return 2;
    }

    logger.session.start();
    const int status = QCoreApplication::exec();
    // The display's last line is the last record completed.
    const std::string shown = window.display_text();
    if (const auto last_line = shown.rfind("\r\n"); !shown.empty()) {
        say("last record", last_line == std::string::npos ? shown : shown.substr(last_line + 2));
    }
    return status;
}
