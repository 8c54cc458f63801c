#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "acquisition/comm_control.h"
#include "acquisition/data_channel.h"
#include "acquisition/kept_records.h"
#include "acquisition/kvtm37_def.h"
#include "acquisition/local_clock.h"
#include "acquisition/record_assembly.h"
#include "acquisition/window_ops.h"

namespace sorvanta {

// Told once when records that could not be written pile up past the limit of the kept records.
inline constexpr const char* kKeptRecordsDroppedMessage =
    "Records that could not be written exceed 64 MiB: the oldest are being dropped.";

// The program's main loop: waits for START (stop_flag 0), sets up the port, synchronises on the
// third line end, then turns received characters into records, writes each to its data file and
// shows it, until STOP. It runs on the window's thread and yields only inside its tick waits,
// where every other handler of the program runs.
//
// Everything given to the constructor must outlive run(): END arrives inside one of the loop's
// waits, and the loop unwinds after it.
class AcquisitionLoop {
  public:
    AcquisitionLoop(kvtm37_def& state, CommControl& port, WindowOps& window,
                    std::function<void()> init_comm, Clock clock, DataChannel& channel,
                    std::size_t kept_limit_bytes = KeptRecords::kDefaultLimitBytes);

    // Entered from the main window's activation; returns only after request_end(). Returns at
    // once when the loop is already running, so activations never nest a second loop, and
    // once END has been asked for.
    void run();
    [[nodiscard]] bool running() const { return running_; }

    // Told by STOP after it has set stop_flag and closed the port: the current run ends at the
    // loop's next test even when a START within the same wait has set stop_flag to 0 again, so
    // that START begins a fresh run that opens the port again instead of polling a closed one.
    void note_stop() { stop_noted_ = true; }

    // END: closes the port if it is open; the loop then returns at its next step, without
    // touching the port again. The only file work after END is one quiet try to write records
    // still kept, so they do not go with the process.
    void request_end();

    // Records that could not be written yet.
    [[nodiscard]] const KeptRecords& kept() const { return kept_; }

  private:
    // One run from START to STOP (or END).
    void one_run();
    // Skips everything up to and including the third line end. False when STOP or END came
    // first.
    bool synchronise();
    void receive();
    // Writes, keeps and shows the record of the line that has just ended.
    void complete_record();
    void show(const std::string& record);
    // On the way out after END: one last quiet try to write the kept records.
    void write_kept_at_end();
    // Waits for the next timer tick, letting the window process its events meanwhile.
    void Tick_wait();
    [[nodiscard]] bool stopped() const { return state_.stop_flag == kTrue || stop_noted_ || end_; }

    kvtm37_def& state_;
    CommControl& port_;
    WindowOps& window_;
    std::function<void()> init_comm_;
    Clock clock_;
    DataChannel& channel_;

    bool running_ = false;
    bool end_ = false;
    bool stop_noted_ = false;  // a STOP has come since the current run began

    // Locals of one entry of the loop.
    std::int16_t flg_first_ = kTrue;  // the next record is the first since the loop was entered
    std::int16_t sync_cnt_ = 1;       // line ends counted during synchronisation
    std::int16_t disp_cnt_ = 0;       // records shown since the display was last replaced
    LineRecord line_;                 // rec_text: the line's stamp, then its record

    KeptRecords kept_;
};

}  // namespace sorvanta
