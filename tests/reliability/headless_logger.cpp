// SPDX-License-Identifier: GPL-3.0-or-later
// A logger without widgets, for tests that must kill the program: the serial component with
// its port-event handler, the port set-up, the acquisition loop and the data files, with a
// listener of its own and START pressed at once. Stamping is off; the clock is the system's.
//
// usage: headless_logger <COM number> <data directory>
//
// Prints on stdout, one line each and at once, the phase as status panel 3 would show it
// whenever it changes ("phase: Initialize...") and every failure ("message: ..."). The phase is
// looked at from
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

#include "acquisition/rescue_file.h"
#include "core/session_events.h"
#include "core/texts.h"
#include "serial/port_names.h"
#include "session/acquisition_session.h"
#include "session/termination_signals.h"

namespace {

constexpr std::chrono::milliseconds kPhaseWatch{5};

void say(const std::string& what, const std::string& text) {
    std::printf("%s: %s\n", what.c_str(), text.c_str());
    std::fflush(stdout);
}

// What the helper prints of the session's events, and keeps for its timer and its end.
class Listener final : public sorvanta::SessionListener {
  public:
    void on_phase(sorvanta::SessionPhase phase) override {
        using sorvanta::SessionPhase;
        namespace text = sorvanta::text;
        switch (phase) {
            case SessionPhase::kIdle:
                phase_ = text::kWaiting;
                break;
            case SessionPhase::kInitializing:
                phase_ = text::kInitializing;
                break;
            case SessionPhase::kReceiving:
                phase_ = text::kReceiving;
                break;
            case SessionPhase::kStopped:
                phase_ = text::kStopped;
                break;
        }
    }
    void on_record(const sorvanta::RecordEvent& record) override {
        last_record_ = record.text;
        any_record_ = true;
    }
    void on_failure(const sorvanta::Message& message) override { say("message", message.text); }
    void on_rescued(const sorvanta::RescueEvent& rescue) override {
        sorvanta::write_standard_error(std::string(rescue.report));
    }

    [[nodiscard]] std::string_view phase() const { return phase_; }
    [[nodiscard]] const std::string& last_record() const { return last_record_; }
    [[nodiscard]] bool any_record() const { return any_record_; }

  private:
    std::string_view phase_;
    std::string last_record_;
    bool any_record_ = false;
};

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
    AcquisitionSession session(settings);
    Listener listener;
    const SessionObservers::Subscription listening = session.subscribe(listener);
    // END, as the window's END does: the session ends and so does the event loop once control
    // is back in it, with status 0.
    const auto end = [&session] {
        session.end();
        QCoreApplication::exit(0);
    };

    std::string phase;
    QTimer phase_watch;
    QObject::connect(&phase_watch, &QTimer::timeout, [&] {
        if (listener.phase() != phase) {
            phase = listener.phase();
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
            end();
        }
    });

    // As END, from the event loop; one that comes before the event loop runs waits there for it.
    const TerminationSignals termination([&end](int) { end(); });
    if (termination.failure() != 0) {
        std::fprintf(stderr, "%s: cannot take the termination signals: %s\n", argv[0],
                     std::strerror(termination.failure()));
        return 2;
    }

    session.start();
    const int status = QCoreApplication::exec();
    if (listener.any_record()) {
        say("last record", listener.last_record());
    }
    return status;
}
