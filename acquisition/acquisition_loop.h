// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/data_channel.h"
#include "acquisition/failure_notices.h"
#include "acquisition/kept_records.h"
#include "acquisition/record_assembly.h"
#include "core/local_time.h"
#include "core/port.h"
#include "core/session_events.h"
#include "core/settings.h"
#include "core/ticker.h"

namespace sorvanta {

// The program's main loop as a state machine on the application's event loop. START sets the
// port up and skips the line ends the settings name (skip_lines); from then on the characters the
// port receives become records, each written to its data file and told, until STOP. Each input is
// a call that returns: start(), stop(), end(), on_readable() when the port has received
// something, on_tick() at each tick of its timer. What happens is told to the observers' session
// listeners: the phases, each record, each data file made, the data files' failures (one for a
// spell of the same failure), and at END what became of the records still kept.
//
// Everything given to the constructor must outlive the loop.
class AcquisitionLoop {
  public:
    enum class Phase {
        kIdle,           // no run: the port is not touched
        kSynchronising,  // skipping up to the last line end to skip, one chunk a tick
        kReceiving,      // every line a record
    };

    // The tick of tick timer while synchronising: one chunk is taken per tick.
    static constexpr std::chrono::milliseconds kTick{1};
    // While receiving, characters are taken back to back for at most this long before the
    // application's other events have their turn, so the window answers at least this often.
    static constexpr std::chrono::milliseconds kTurn{1};

    AcquisitionLoop(const Settings& settings, Port& port, SessionObservers& observers,
                    Timer& tick_timer, std::function<void()> set_up_port, Clock clock,
                    DataChannel& channel,
                    std::size_t kept_limit_bytes = KeptRecords::kDefaultLimitBytes);

    // START: only while Idle. Tells kInitializing, sets the port up (set_up_port), discards what
    // is waiting and begins synchronising, or with no line ends to skip receiving at once.
    // Returns whether anything changed.
    bool start();
    // STOP: only while a run is going on: tells kStopped, closes the port and returns to
    // Idle; nothing touches the port after it. Returns whether anything changed.
    bool stop();
    // END, from any state: closes the port if it is open; records still kept get one last
    // quiet try at their data file, and the rescue file takes what is left. Nothing happens
    // after it.
    void end();

    // The port has received characters.
    void on_readable();
    // the tick timer's handler.
    void on_tick();

    // Closes the data file kept open between passes and asks for what the data files took to
    // be put on the disk now, not within the second: the run is over, or its line went away.
    void sync_files();

    // The port came back after it went away during this run. The line being received lost its
    // end with the old connection: it is dropped. The new connection starts inside a line, so
    // records go on after the first line end it brings; unless `asked`: what it brought has been
    // discarded and a request sent, so the instrument's answer is the first line. Synchronisation,
    // if still going on, simply counts on.
    void note_reconnected(bool asked = false);

    [[nodiscard]] Phase phase() const { return phase_; }
    // A run is going on (START was pressed and no STOP since).
    [[nodiscard]] bool running() const { return phase_ != Phase::kIdle; }
    [[nodiscard]] bool ended() const { return ended_; }
    // The data file chosen for the latest record; empty before the first.
    [[nodiscard]] const std::string& data_file() const { return data_file_; }

    // Records that could not be written yet.
    [[nodiscard]] const KeptRecords& kept() const { return kept_; }

    // Records still kept after the last try at END go to a new file in `directory`, and
    // on_rescued tells where they went, or how many were lost and why. Until this is called,
    // they only stay kept.
    void rescue_kept_in(std::string directory);

  private:
    void take_waiting();
    // The local time of the port's latest read, from the clock read once for it when first
    // needed: a line's stamp and the moment it ended cost no more than that.
    [[nodiscard]] LocalTime read_time();
    // One chunk of the synchronisation; leaves it at the last line end to skip.
    void synchronise();
    void begin_receiving();
    // Takes the waiting characters back to back for one turn.
    void receive();
    // The record of the line that has just ended joins the batch of the port's last read.
    void complete_record(std::string record);
    // Writes the batch's records to their data files (one opening and one write per file),
    // keeps those no file took, and tells them all.
    void write_batch();
    // The batch's data file for records written to data_file_ now.
    [[nodiscard]] std::size_t note_batch_file();
    // tick timer runs at `interval`, or rests when there is nothing to tick for.
    void run_tick_timer(std::optional<std::chrono::milliseconds> interval);
    // At END: one last quiet try to write the kept records, then the rescue file.
    void write_kept_at_end();
    void rescue_kept();

    const Settings& settings_;
    Port& port_;
    SessionObservers& observers_;
    Timer& tick_timer_;
    std::function<void()> set_up_port_;
    Clock clock_;
    std::optional<LocalTime> read_time_;  // read_time(), once read for this read of the port
    Clock read_clock_;                    // read_time() as the line assembler's clock
    DataChannel& channel_;
    // The data files' messages: one box for a spell of the same failure.
    FailureNotices notices_;

    Phase phase_ = Phase::kIdle;
    bool ended_ = false;
    bool taking_ = false;  // a pass over the waiting characters is under way
    std::optional<std::chrono::milliseconds> tick_interval_;  // empty while it rests

    int line_ends_to_skip_ = 0;      // left of the synchronisation
    bool drop_to_line_end_ = false;  // the port reopened inside a line: skip to its end
    LineAssembler line_;             // the line being received
    std::string data_file_;

    // Records completed from the port's last read, not written yet.
    struct Completed {
        std::string text;
        LocalTime line_ended;
        LocalTime at;           // the stamp's time; line_ended without a stamp
        std::size_t stamp = 0;  // the stamp's length at the head of text; 0 without one
        RecordFate fate = RecordFate::kKept;  // once the batch is written
        std::size_t file = 0;                 // a kWritten record's data file in batch_files_
    };
    std::vector<Completed> batch_;
    // The data files the batch's records went to, the first batch_file_count_ of them; the
    // strings stay for the next batches, so telling the records makes none.
    std::vector<std::string> batch_files_;
    std::size_t batch_file_count_ = 0;
    std::string lines_;  // the text of one file's records, written at once

    KeptRecords kept_;
    std::optional<std::string> rescue_directory_;
};

}  // namespace sorvanta
