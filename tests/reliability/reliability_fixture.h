#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "acquisition/acquisition_loop.h"
#include "acquisition/buttons.h"
#include "headless/headless_logger.h"
#include "headless/headless_window.h"
#include "pty/pty_instrument.h"
#include "serial/mscomm.h"
#include "tests/loop/timed_script.h"
#include "tests/reliability/line_model.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// Three lines that synchronisation skips, then the first record since the loop was entered,
// which is shown but not written.
inline constexpr std::string_view kPreamble = "s1\r\ns2\r\ns3\r\nFIRST\r\n";

// The program without its widgets, as the main window wires it: a pseudo-terminal instrument
// aliased as COM1 under a temporary XDG_CONFIG_HOME, the serial component with the port-event
// handler, the port set-up, the headless window, the acquisition loop, and data files in a
// temporary directory reached through a file system that can be told to fail. The clock stands
// at 10:00:00 on 25 May 2005.
class ReliabilityTest : public testing::Test {
  public:
    ReliabilityTest() : clock(may25(10, 0, 0)) {
        check_alias();
        state.save_path = data.path();
        state.file_comment = "Vartu";
    }

    // A new instrument on COM1; the one before goes away with its line.
    void plug_in_instrument() {
        com1.plug_in_new();
        check_alias();
    }
    void check_alias() {
        if (!com1.aliased()) {
            ADD_FAILURE() << com1.error();
            // Without its alias COM1 would name a real serial device: point the program at a
            // number that names nothing instead.
            state.com_port = com1.com_port();
        }
    }
    [[nodiscard]] PtyInstrument& instrument() { return com1.instrument(); }

    // Script steps, in the order the loop meets them.
    ReliabilityTest& then(TimedScript::Step step) {
        script.then(std::move(step));
        return *this;
    }
    ReliabilityTest& act(std::function<void()> action) {
        script.act(std::move(action));
        return *this;
    }
    void start() { press_start(state); }
    void stop() { press_stop(state, port, window, &loop); }
    // START, done once the run has opened the port and discarded what was waiting.
    ReliabilityTest& start_run() {
        return act([this] { start(); }).then([this] { return window.panel(3) == "Initialize..."; });
    }
    // Writes bytes as fast as the line takes them, without holding up the loop's thread.
    ReliabilityTest& feed(std::string bytes) {
        auto sent = std::make_shared<std::size_t>(0);
        return then([this, bytes = std::move(bytes), sent] {
            *sent += instrument().write_some(std::string_view(bytes).substr(*sent));
            return *sent == bytes.size();
        });
    }
    ReliabilityTest& until_shown_last(std::string record) {
        return then(
            [this, record = std::move(record)] { return window.display_text().ends_with(record); });
    }
    // Plays the steps; false when they did not all run before the deadline.
    [[nodiscard]] bool play() { return script.play(); }

    [[nodiscard]] FilesOnDisk disk() const { return files_on_disk(data.path()); }
    [[nodiscard]] std::string day_file() const { return data.file("20050525.txt"); }

    AliasedInstrument com1;
    TempDir data;
    FixedClock clock;
    FaultyFileSystem files;
    HeadlessLogger logger{clock.clock(), files};
    kvtm37_def& state = logger.state;
    MSComm& port = logger.port;
    HeadlessWindow& window = logger.window;
    AcquisitionLoop& loop = logger.loop;
    TimedScript script{loop};
};

// Processes events, sleeping until one comes (a 5 ms timer keeps it from oversleeping), until
// `done` holds or `timeout` has passed; returns whether it holds. For hooks that hold the
// program inside a message box.
inline bool process_events_until(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QTimer wake;
    wake.start(std::chrono::milliseconds(5));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace sorvanta::test
