// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "acquisition/data_channel.h"
#include "acquisition/data_files.h"
#include "core/settings.h"
#include "session/port_setup.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/manual_timer.h"
#include "tests/support/recording_listener.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// Preamble that synchronisation skips: three lines ended by CR LF.
inline constexpr std::string_view kSyncLines = "s1\r\ns2\r\ns3\r\n";

// The acquisition loop driven by hand: a scripted port set up by set_up_port at every run, a timer
// the test ticks, data files in a temporary directory, a clock standing at 10:00:00 on 25 May
// 2005, and a listener that records what the loop tells. Each input is what the application's event
// loop would deliver: the port's receive event (send), a tick of tick timer (tick), a click (start,
// stop, end).
class LoopFixture {
  public:
    LoopFixture() : clock(may25(10, 0, 0)), channel(files) {
        settings.data_directory = dir.path();
        settings.comment = "Vartu";
    }

    // Built on first use, so a test can set the limit of kept records first.
    AcquisitionLoop& loop() {
        if (!loop_) {
            loop_ = std::make_unique<AcquisitionLoop>(
                settings, port, observers, timer,
                [this] {
                    ++init_calls;
                    if (const auto failure = set_up_port(port, settings)) {
                        observers.tell(&SessionListener::on_failure, *failure);
                    }
                },
                loop_clock ? loop_clock : clock.clock(), channel, kept_limit);
        }
        return *loop_;
    }

    bool start() { return loop().start(); }
    bool stop() { return loop().stop(); }
    // END, remembering how much of the port's log was written by then.
    void end() {
        loop().end();
        log_at_end = port.log.size();
    }
    // The instrument sends bytes and the port tells the loop it has received something.
    void send(std::string_view bytes) {
        port.arrive(bytes);
        loop().on_readable();
    }
    // The bytes arrive and the loop takes them all: the receive event, then the tick timer's ticks
    // until it rests, as the event loop runs them. A burst longer than a turn needs more than one.
    void feed(std::string_view bytes) {
        send(bytes);
        settle();
    }
    // One tick of tick timer, if it runs; returns whether it did.
    bool tick() {
        if (!timer.running()) {
            return false;
        }
        ++ticks;
        loop().on_tick();
        return true;
    }
    // Ticks until tick timer rests, as the event loop would; returns the ticks taken.
    int settle(int max_ticks = 1000000) {
        int taken = 0;
        while (taken < max_ticks && tick()) {
            ++taken;
        }
        return taken;
    }
    // START, then the synchronisation's three line ends.
    void start_receiving() {
        start();
        feed(kSyncLines);
    }

    [[nodiscard]] SessionPhase phase() const { return events.phase(); }

    [[nodiscard]] std::string file_on(LocalTime day) const {
        return read_file(dir.file(data_file_name(day, FileSpan::kDaily)));
    }
    // Header of a file created at the clock's start time.
    [[nodiscard]] static std::string header() {
        return header_line(may25(10, 0, 0), "Vartu") + "\r\n";
    }

    TempDir dir;
    Settings settings;
    FixedClock clock;
    FaultyFileSystem files;
    DataChannel channel;
    ScriptedPort port;
    RecordingListener events;
    SessionObservers observers;
    SessionObservers::Subscription listening = observers.subscribe(events);
    ManualTimer timer;
    std::size_t kept_limit = KeptRecords::kDefaultLimitBytes;
    // The loop's clock instead of `clock`'s, when set before the loop is built.
    Clock loop_clock;
    int init_calls = 0;
    int ticks = 0;
    std::size_t log_at_end = 0;

  private:
    std::unique_ptr<AcquisitionLoop> loop_;
};

}  // namespace sorvanta::test
