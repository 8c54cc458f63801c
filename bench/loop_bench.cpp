// SPDX-License-Identifier: GPL-3.0-or-later
// Records per second from a pseudo-terminal to the data files, through the serial component,
// the acquisition loop and the session's events to a listener, with stamping on; then the CPU
// the loop takes
// while it waits with no input. Run by hand: build/bench/loop_bench [lines]
//
// The instrument is a thread writing on the master side as fast as the line takes the bytes.
// Every line is numbered, and the data files are read back to check that each arrived once,
// in order.

#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_listener.h"
#include "core/file_system.h"
#include "core/local_time.h"
#include "core/session_events.h"
#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "session/acquisition_session.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using Clock = std::chrono::steady_clock;

// A repeating timer in run() steps a phase machine through starting the session, synchronising,
// the blast, and two idle spells, all on the event loop's thread. The bytes to send are built
// beforehand and held by a writer thread until the machine sets a flag, so the clocks are read
// before the blast starts. Marks taken at phase changes become the figures, printed once the event
// loop has returned. The listener's count tells when the blast is over; the exit status rests on
// the files read back afterwards and on whether the wait stalled.
constexpr int kDefaultLines = 200000;
constexpr std::size_t kLineBytes = 20;  // before CR LF
constexpr std::chrono::seconds kIdleSpan{3};
constexpr std::chrono::seconds kStallLimit{15};  // no record for this long: lines were lost

// Counts the calling thread alone, so both readings of a difference must come from the same
// thread; here that is the one running the event loop.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// R and 19 zero-padded digits fill exactly kLineBytes characters: 7 gives R0000000000000000007.
// The sender and records_in_order both build lines here, so the bytes sent and the bytes expected
// cannot drift apart.
std::string numbered_line(int i) {
    char text[kLineBytes + 1];
    std::snprintf(text, sizeof text, "R%019d", i);
    return std::string(text, kLineBytes);
}

// Reads every data file in name order and checks that the records are lines 1..count, once
// each, in order, each behind a stamp. Returns the number of records in order before the first
// that is wrong or missing.
int records_in_order(const std::string& dir, int count, std::string& problem) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files.push_back(entry.path().string());
    }
    // The directory iterator promises no order, and the numbering runs on from one file into the
    // next.
    std::sort(files.begin(), files.end());
    // The number expected next, carried across files; next - 1 records have been verified at any
    // point.
    int next = 1;
    for (const std::string& path : files) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            problem = "cannot read " + path;
            return next - 1;
        }
        std::string all;
        char chunk[1 << 16];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
            all.append(chunk, n);
        }
        std::fclose(f);
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t end = all.find("\r\n", at);
            // A tail with no line end fails the check even if its text is complete.
            if (end == std::string::npos) {
                problem = "a line without CR LF in " + path;
                return next - 1;
            }
            const std::string_view line(all.data() + at, end - at);
            at = end + 2;
            // A stamp with milliseconds is 23 characters and ",FIRST" is 6, hence 29. Neither kind
            // of line advances the count.
            if (line.starts_with(" Recive Data ,") ||
                (line.size() == 29 && line.substr(23) == ",FIRST")) {
                continue;  // the header, and the line the run began on
            }
            // "yyyy/mm/dd,hh:mm:ss.mmm," then the line.
            const std::string expected = numbered_line(next);
            if (line.size() != 24 + kLineBytes || line[23] != ',' || line.substr(24) != expected) {
                problem = "record " + std::to_string(next) + " reads \"" + std::string(line) + "\"";
                return next - 1;
            }
            ++next;
        }
    }
    // Reached with every record in sequence, so only the total can be off, by too few or too many.
    if (next - 1 != count) {
        problem = "the files hold " + std::to_string(next - 1) + " records";
    }
    return next - 1;
}

int run(int lines) {
    test::AliasedInstrument com1;
    if (!com1.aliased()) {
        std::fprintf(stderr, "cannot alias the pseudo-terminal as COM1: %s\n",
                     com1.error().c_str());
        return 1;
    }
    PtyInstrument& instrument = com1.instrument();
    test::TempDir data;

    // Port events are left unwired: the figures are the loop's alone.
    Settings settings;
    settings.data_directory = data.path();
    settings.speed = "4000000";
    // Both stamp settings are needed by records_in_order, which expects the 24-character prefix
    // before each numbered line.
    settings.stamp_date_time = true;
    settings.stamp_milliseconds = true;
    settings.comment = "loop_bench";
    AcquisitionSession session{settings, {.port_events = PortEvents::kUnwired}};
    bench::BenchListener window;
    // Declared after the session and the listener, so it is destroyed before either of them.
    const SessionObservers::Subscription listening = session.subscribe(window);

    // Built whole before any clock is read, to keep formatting out of the figures. At 22 bytes a
    // line, 200,000 lines take 4,400,000 bytes.
    std::string blast;
    blast.reserve(static_cast<std::size_t>(lines) * (kLineBytes + 2));
    for (int i = 1; i <= lines; ++i) {
        blast += numbered_line(i);
        blast += "\r\n";
    }
    std::atomic<bool> go{false};
    std::atomic<bool> sent{false};
    // A thread of its own, because a long write made on the event loop's thread would hold up the
    // loop that has to receive the bytes. It uses locals of run() by reference, so it must be
    // joined before they go.
    std::thread writer([&] {
        while (!go.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sent.store(instrument.write_all(blast, std::chrono::minutes(5)));
    });

    // Records counted as they are told, from the blast's first.
    std::uint64_t shown_before = 0;
    std::uint64_t shown = 0;

    enum class Phase { Start, Synchronising, Blasting, IdleReceiving, IdleStopped, Done };
    Phase phase = Phase::Start;
    Clock::time_point blast_start, blast_end, idle_start, last_progress;
    double blast_cpu0 = 0, blast_cpu1 = 0, blast_proc0 = 0, blast_proc1 = 0;
    double idle_recv_cpu = 0, idle_stop_cpu = 0, mark_cpu = 0;
    std::uint64_t idle_recv_ticks = 0, idle_stop_ticks = 0, mark_ticks = 0;
    std::uint64_t last_shown = 0;
    bool stalled = false;

    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        shown = window.records() - shown_before;
        switch (phase) {
            case Phase::Start:
                // Called again on each tick until the listener reports the initializing phase;
                // only then are the opening lines written.
                session.start();
                if (window.phase() == SessionPhase::kInitializing) {
                    instrument.write_all("s1\r\ns2\r\ns3\r\nFIRST\r\n");
                    phase = Phase::Synchronising;
                }
                break;
            case Phase::Synchronising:
                // Waiting for FIRST as the latest record puts the opening lines behind the
                // baseline, so the blast's first record makes shown 1.
                if (window.phase() == SessionPhase::kReceiving &&
                    window.last_record().ends_with(",FIRST")) {
                    shown_before = window.records();
                    shown = 0;
                    // The stall clock has to start here too: left at its default, it could trip
                    // the limit on the first look.
                    blast_start = last_progress = Clock::now();
                    blast_cpu0 = thread_cpu_seconds();
                    blast_proc0 = process_cpu_seconds();
                    // Released only after the marks above, so that no byte of the blast goes out
                    // unmeasured.
                    go.store(true);
                    phase = Phase::Blasting;
                }
                break;
            case Phase::Blasting:
                if (shown != last_shown) {
                    last_shown = shown;
                    last_progress = Clock::now();
                }
                // Looked at once per tick, so the end can be noted some 50 ms late: a blast of
                // 2.00 s may read as 2.05 s. After a stall the span also holds the wait of over 15
                // s.
                if (shown >= static_cast<std::uint64_t>(lines) ||
                    Clock::now() - last_progress > kStallLimit) {
                    stalled = shown < static_cast<std::uint64_t>(lines);
                    blast_end = Clock::now();
                    blast_cpu1 = thread_cpu_seconds();
                    blast_proc1 = process_cpu_seconds();
                    idle_start = Clock::now();
                    mark_cpu = thread_cpu_seconds();
                    mark_ticks = session.ticks();
                    phase = Phase::IdleReceiving;
                }
                break;
            case Phase::IdleReceiving:
                if (Clock::now() - idle_start >= kIdleSpan) {
                    // Divided by the time that really passed, since the tick may come late: 0.03 s
                    // of CPU over 3.05 s is 0.98 %.
                    idle_recv_cpu = (thread_cpu_seconds() - mark_cpu) / seconds_since(idle_start);
                    idle_recv_ticks = session.ticks() - mark_ticks;
                    // Stopped between the last reading of one spell and the first marks of the
                    // next, so the call's cost falls in neither.
                    session.stop();
                    idle_start = Clock::now();
                    mark_cpu = thread_cpu_seconds();
                    mark_ticks = session.ticks();
                    phase = Phase::IdleStopped;
                }
                break;
            case Phase::IdleStopped:
                if (Clock::now() - idle_start >= kIdleSpan) {
                    idle_stop_cpu = (thread_cpu_seconds() - mark_cpu) / seconds_since(idle_start);
                    idle_stop_ticks = session.ticks() - mark_ticks;
                    phase = Phase::Done;
                    session.end();
                    QCoreApplication::exit(0);
                }
                break;
            case Phase::Done:
                break;
        }
    });
    // Coarse, so the script's own wake-ups hardly show in the idle figures.
    script.start(std::chrono::milliseconds(50));
    (void)QCoreApplication::exec();
    script.stop();
    // If the event loop ended before the blast, the writer is still waiting for the flag, and the
    // join would never return.
    go.store(true);
    writer.join();

    std::string problem;
    const int in_order = records_in_order(data.path(), lines, problem);
    const double span = std::chrono::duration<double>(blast_end - blast_start).count();
    const double idle_seconds = static_cast<double>(kIdleSpan.count());

    std::printf("lines sent:                      %d x %zu bytes + CR LF%s\n", lines, kLineBytes,
                sent.load() ? "" : " (the writer did not get everything out)");
    std::printf("records in the files, in order:  %d (lost or wrong: %d)%s%s\n", in_order,
                lines - in_order, problem.empty() ? "" : " - ", problem.c_str());
    if (!window.messages().empty()) {
        std::printf("message boxes:                   %zu, first: %s\n", window.messages().size(),
                    window.messages().front().c_str());
    }
    std::printf("time to receive them:            %.3f s%s\n", span,
                stalled ? " (stopped waiting: no record for 15 s)" : "");
    std::printf("records per second:              %.0f\n", static_cast<double>(shown) / span);
    // The divisor is at least 1, so a run that received nothing still prints a finite figure.
    std::printf(
        "CPU per record, loop thread:     %.2f us\n",
        (blast_cpu1 - blast_cpu0) * 1e6 / static_cast<double>(std::max<std::uint64_t>(shown, 1)));
    std::printf(
        "CPU per record, whole process:   %.2f us (the instrument's writes included)\n",
        (blast_proc1 - blast_proc0) * 1e6 / static_cast<double>(std::max<std::uint64_t>(shown, 1)));
    std::printf("idle, receiving with no input:   %.2f %% of one core, %.0f ticks/s\n",
                idle_recv_cpu * 100, static_cast<double>(idle_recv_ticks) / idle_seconds);
    std::printf("idle, stopped:                   %.2f %% of one core, %.0f ticks/s\n",
                idle_stop_cpu * 100, static_cast<double>(idle_stop_ticks) / idle_seconds);
    // 2 means the run finished but records were lost, wrong or stalled; 1 is kept for a failed
    // set-up or bad usage.
    return (in_order == lines && !stalled) ? 0 : 2;
}

}  // namespace
}  // namespace sorvanta

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int lines = sorvanta::kDefaultLines;
    if (argc > 1) {
        // Text that is not a number gives 0 and so ends in the usage message.
        lines = std::atoi(argv[1]);
        if (lines < 1) {
            std::fprintf(stderr, "usage: %s [lines]\n", argv[0]);
            return 1;
        }
    }
    return sorvanta::run(lines);
}
