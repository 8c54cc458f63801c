// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "tests/reliability/line_model.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/headless_session.h"
#include "tests/support/script.h"
#include "tests/support/serial_port_of.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"

namespace sorvanta::test {

// Three lines that synchronisation skips, then the first record.
inline constexpr std::string_view kPreamble = "s1\r\ns2\r\ns3\r\nFIRST\r\n";

// The program without its widgets, as the main window wires it: a pseudo-terminal instrument
// aliased as COM1 under a temporary XDG_CONFIG_HOME, the serial component with the port-event
// handler, the port set-up, a recording listener, the acquisition loop, and data files in a
// temporary directory reached through a file system that can be told to fail. The clock stands
// at 10:00:00 on 25 May 2005.
class ReliabilityTest : public testing::Test {
  public:
    ReliabilityTest() : clock(may25(10, 0, 0)) { check_alias(); }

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
            Settings settings = session.settings();
            settings.port = ComPort{com1.com_port()};
            session.set_settings(settings);
        }
    }
    [[nodiscard]] PtyInstrument& instrument() { return com1.instrument(); }

    // Script steps, in the order the loop meets them.
    ReliabilityTest& then(Script::Step step) {
        script.then(std::move(step));
        return *this;
    }
    ReliabilityTest& act(std::function<void()> action) {
        script.act(std::move(action));
        return *this;
    }
    void start() { session.start(); }
    void stop() { session.stop(); }
    [[nodiscard]] SessionPhase phase() const { return events.phase(); }
    // START, done once the run has opened the port and discarded what was waiting.
    ReliabilityTest& start_run() {
        return act([this] { start(); }).then([this] {
            return phase() == SessionPhase::kInitializing;
        });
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
            [this, record = std::move(record)] { return events.last_record().ends_with(record); });
    }
    // Plays the steps while the application's event loop runs, then ends; false when they did
    // not all run before the deadline.
    [[nodiscard]] bool play() {
        return play_in_real_time(
            script, [] { (void)QCoreApplication::exec(); }, [this] { logger.end(); });
    }

    [[nodiscard]] FilesOnDisk disk() const { return files_on_disk(data.path()); }
    // The data files hold exactly these records, in this order, each whole.
    void expect_records_on_disk(const std::vector<std::string>& expected) const {
        const FilesOnDisk on_disk = disk();
        EXPECT_EQ(on_disk.problem, "");
        EXPECT_EQ(first_difference(expected, on_disk.records), "");
    }
    [[nodiscard]] std::string day_file() const { return data.file("20050525.txt"); }

    AliasedInstrument com1;
    TempDir data;
    FixedClock clock;
    FaultyFileSystem files;
    HeadlessSession logger{settings_in(data.path(), "Vartu"),
                           {.clock = clock.clock(), .files = &files}};
    AcquisitionSession& session = logger.session;
    SerialPort& port = serial_port_of(session);
    RecordingListener& events = logger.events;
    Script script;
};

}  // namespace sorvanta::test
