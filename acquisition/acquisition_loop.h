#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/comm_control.h"
#include "acquisition/data_channel.h"
#include "acquisition/failure_notices.h"
#include "acquisition/kept_records.h"
#include "acquisition/kvtm37_def.h"
#include "acquisition/local_clock.h"
#include "acquisition/record_assembly.h"
#include "acquisition/window_ops.h"

namespace sorvanta {

// The program's main loop: waits for START (stop_flag 0), sets up the port, synchronises on the
// third line end, then turns received characters into records, writes each to its data file and
// shows it, until STOP. It runs on the window's thread and yields only inside its tick waits,
// where every other handler of the program runs: START, STOP and END among them, which come
// here (start(), stop(), end()).
//
// Everything given to the constructor must outlive run(): END arrives inside one of the loop's
// waits, and the loop unwinds after it.
class AcquisitionLoop {
  public:
    AcquisitionLoop(kvtm37_def& state, CommControl& port, WindowOps& window,
                    std::function<void()> init_comm, Clock clock, DataChannel& channel,
                    std::size_t kept_limit_bytes = KeptRecords::kDefaultLimitBytes);

    // Entered from the main window's activation; returns only after end(). Returns at once
    // when the loop is already running, so activations never nest a second loop, and once END
    // has been asked for.
    void run();
    [[nodiscard]] bool running() const { return running_; }

    // START: only while stopped, asks for a run, which begins after the current tick wait.
    // Returns whether anything changed.
    bool start();
    // STOP: only while a run is requested or going on: shows "Stop..." and closes the port. The
    // current run ends at the loop's next test even when a START within the same wait asks for
    // a run again, so that START begins a fresh run that opens the port again instead of
    // polling a closed one. Returns whether anything changed; when stopped already, neither the
    // panel nor the port is touched.
    bool stop();
    // END: closes the port if it is open; the loop then returns at its next step, without
    // touching the port again. The only file work after END is one quiet try to write records
    // still kept, so they do not go with the process, and the rescue file for any it leaves.
    void end();
    [[nodiscard]] bool ended() const { return end_; }

    // The port came back after it went away during this run. The line being received lost its
    // end with the old connection and the new one starts inside a line: both are dropped, and
    // records go on after the first line end the new connection brings. Synchronisation, if
    // still going on, simply counts on. Only from inside one of the loop's waits.
    void note_reconnected();

    // Records that could not be written yet.
    [[nodiscard]] const KeptRecords& kept() const { return kept_; }

    // Records still kept after the last try at END go to a new file in `directory`, and
    // `report` gets the one line saying where they went, or how many were lost and why. Until
    // this is called, they only stay kept.
    void rescue_kept_in(std::string directory, std::function<void(const std::string&)> report);

  private:
    // One run from START to STOP (or END).
    void one_run();
    // Skips everything up to and including the third line end. False when STOP or END came
    // first.
    bool synchronise();
    void receive();
    // Writes, keeps and shows the record of the line that has just ended.
    void complete_record(const std::string& record);
    void show(const std::string& record);
    // On the way out after END: one last quiet try to write the kept records.
    void write_kept_at_end();
    // Then what is still kept goes to the rescue file.
    void rescue_kept();
    // Waits for the next timer tick while characters are waiting, otherwise until the window
    // has handled something; the window processes its events meanwhile. The caller says what
    // it found in the port (after STOP it must not look again).
    void Tick_wait(bool characters_waiting);
    void enable_tim_f(bool enabled);
    // The timer's handler: the tick wait ends at its next look.
    void tim_f_Timer();
    [[nodiscard]] bool stopped() const { return state_.stop_flag == kTrue || stop_noted_ || end_; }

    kvtm37_def& state_;
    CommControl& port_;
    WindowOps& window_;
    std::function<void()> init_comm_;
    Clock clock_;
    DataChannel& channel_;
    // The data files' messages: one box for a spell of the same failure.
    FailureNotices notices_;

    bool running_ = false;
    bool end_ = false;
    bool stop_noted_ = false;        // a STOP has come since the current run began
    bool drop_to_line_end_ = false;  // the port reopened inside a line: skip to its end
    bool tim_f_enabled_ = false;
    std::chrono::steady_clock::time_point events_processed_at_;  // the window's last event pass

    // Locals of one entry of the loop.
    std::int16_t flg_first_ = kTrue;  // the next record is the first since the loop was entered
    std::int16_t sync_cnt_ = 1;       // line ends counted during synchronisation
    std::int16_t disp_cnt_ = 0;       // records shown since the display was last replaced
    LineAssembler line_;              // the line being received

    KeptRecords kept_;
    std::optional<std::string> rescue_directory_;
    std::function<void(const std::string&)> rescue_report_;
};

}  // namespace sorvanta
