#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "acquisition/acquisition_loop.h"
#include "acquisition/data_channel.h"
#include "acquisition/data_files.h"
#include "acquisition/kvtm37_def.h"
#include "session/init_comm.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scripted_host.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// Preamble that synchronisation skips: three lines ended by CR LF.
inline constexpr std::string_view kSyncLines = "s1\r\ns2\r\ns3\r\n";

// The acquisition loop with a scripted port and host, set up by Init_Comm at every run, data
// files in a temporary directory and a clock standing at 10:00:00 on 25 May 2005.
class LoopFixture {
  public:
    LoopFixture() : clock(may25(10, 0, 0)), channel(files) {
        state.save_path = dir.path();
        state.file_comment = "Vartu";
    }

    // Built on first use, so a test can set the limit of kept records first.
    AcquisitionLoop& loop() {
        if (!loop_) {
            loop_ = std::make_unique<AcquisitionLoop>(
                state, port, host,
                [this] {
                    ++init_calls;
                    Init_Comm(port, state, host);
                },
                clock.clock(), channel, kept_limit);
        }
        return *loop_;
    }

    // Plays the script built on host.script; true when it ran to its end.
    [[nodiscard]] bool play(int max_ticks = 20000) { return host.play(loop(), max_ticks); }

    // Script steps.
    void start() { loop().start(); }
    void stop() { loop().stop(); }
    // END, remembering how much of the port's log was written by then.
    void end() {
        loop().end();
        log_at_end = port.log.size();
    }
    // The instrument sends bytes; the step is done once the loop has taken them all.
    Script& send(std::string bytes) {
        return host.script.act([this, bytes] { port.arrive(bytes); }).then([this] {
            return port.waiting() == 0;
        });
    }
    Script& start_run() {
        return host.script.act([this] { start(); }).then([this] {
            return phase() == "Initialize...";
        });
    }
    [[nodiscard]] const std::string& phase() const { return host.panel(StatusPanel::kPhase); }

    [[nodiscard]] std::string file_on(LocalTime day) const {
        return read_file(dir.file(data_file_name(day, 0)));
    }
    // Header of a file created at the clock's start time.
    [[nodiscard]] static std::string header() {
        return header_line(may25(10, 0, 0), "Vartu") + "\r\n";
    }

    TempDir dir;
    kvtm37_def state;
    FixedClock clock;
    FaultyFileSystem files;
    DataChannel channel;
    ScriptedPort port;
    ScriptedHost host;
    std::size_t kept_limit = KeptRecords::kDefaultLimitBytes;
    int init_calls = 0;
    std::size_t log_at_end = 0;

  private:
    std::unique_ptr<AcquisitionLoop> loop_;
};

}  // namespace sorvanta::test
