#include "acquisition/acquisition_loop.h"

#include <chrono>
#include <string>
#include <utility>

#include "acquisition/data_files.h"
#include "acquisition/quiet_window.h"
#include "acquisition/rescue_file.h"
#include "acquisition/texts.h"

namespace sorvanta {

namespace {
constexpr std::chrono::milliseconds kTick{1};
constexpr std::int16_t kSyncLineEnds = 3;  // line ends skipped before the first record
constexpr std::int16_t kDisplayRecords = 10;

// Clears a flag when the scope is left, whichever way.
class ClearOnExit {
  public:
    explicit ClearOnExit(bool& flag) : flag_(flag) { flag_ = true; }
    ~ClearOnExit() { flag_ = false; }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

  private:
    bool& flag_;
};
}  // namespace

AcquisitionLoop::AcquisitionLoop(kvtm37_def& state, CommControl& port, WindowOps& window,
                                 std::function<void()> init_comm, Clock clock, DataChannel& channel,
                                 std::size_t kept_limit_bytes)
    : state_(state),
      port_(port),
      window_(window),
      init_comm_(std::move(init_comm)),
      clock_(std::move(clock)),
      channel_(channel),
      notices_(window),
      kept_(kept_limit_bytes) {}

void AcquisitionLoop::run() {
    if (running_ || end_) {
        return;
    }
    const ClearOnExit running(running_);

    window_.set_timer(kTick, [this] { tim_f_Timer(); });
    flg_first_ = kTrue;
    while (!end_) {
        if (state_.stop_flag == kFalse) {
            one_run();
            if (end_) {
                break;
            }
        }
        Tick_wait(false);
    }
    // END has closed the port already; nothing touches it again.
    write_kept_at_end();
}

void AcquisitionLoop::write_kept_at_end() {
    // END may have come inside a data-file message box, with the channel still open.
    channel_.close();
    if (!kept_.empty()) {
        // Records kept because their file could not be written would go with the process: one
        // last try, without a box that would hold up the program's end.
        QuietWindow quiet(window_);
        (void)write_kept_records(kept_, state_, channel_, quiet);
    }
    // Every record the files took is on the disk before the program ends.
    channel_.finish_syncing();
    rescue_kept();
}

void AcquisitionLoop::rescue_kept_in(std::string directory,
                                     std::function<void(const std::string&)> report) {
    rescue_directory_ = std::move(directory);
    rescue_report_ = std::move(report);
}

void AcquisitionLoop::rescue_kept() {
    if (kept_.empty() || !rescue_directory_) {
        return;
    }
    // They stay kept as well: what the loop holds still says what no data file took.
    const RescueOutcome outcome = rescue_records(*rescue_directory_, kept_, clock_());
    if (rescue_report_) {
        rescue_report_(rescue_report(outcome));
    }
}

bool AcquisitionLoop::start() {
    if (state_.stop_flag != kTrue) {
        return false;
    }
    state_.stop_flag = kFalse;
    return true;
}

bool AcquisitionLoop::stop() {
    if (state_.stop_flag != kFalse) {
        return false;
    }
    state_.stop_flag = kTrue;
    window_.set_status_panel(StatusPanel::kPhase, text::kStopped);
    if (port_.PortOpen()) {
        port_.PortOpen(false);
    }
    stop_noted_ = true;
    return true;
}

void AcquisitionLoop::end() {
    if (end_) {
        return;
    }
    end_ = true;
    if (port_.PortOpen()) {
        port_.PortOpen(false);
    }
}

void AcquisitionLoop::note_reconnected() {
    line_.clear();
    drop_to_line_end_ = true;
}

void AcquisitionLoop::one_run() {
    stop_noted_ = false;  // a STOP before this run belonged to the one before
    window_.set_status_panel(StatusPanel::kPhase, text::kInitializing);
    init_comm_();
    // Init_Comm may have shown a message box, inside which STOP closed the port again.
    if (stopped()) {
        return;
    }
    port_.InBufferCount(0);
    sync_cnt_ = 1;

    // STOP during synchronisation returns to Idle like STOP while receiving, so the next START
    // runs without the window having to enter the loop again.
    if (!synchronise()) {
        return;
    }

    window_.set_status_panel(StatusPanel::kPhase, text::kReceiving);
    line_.clear();              // a line cut short by an earlier STOP leaves nothing behind
    drop_to_line_end_ = false;  // synchronisation has found a line end already
    disp_cnt_ = 0;
    receive();
}

bool AcquisitionLoop::synchronise() {
    do {
        // One chunk per tick at most; the port buffers the rest.
        if (port_.InBufferCount() > 0) {
            if (is_line_end(port_.Input())) {
                ++sync_cnt_;
                if (sync_cnt_ > kSyncLineEnds) {
                    return true;
                }
            }
        }
        Tick_wait(!stopped() && port_.InBufferCount() > 0);
    } while (!stopped());
    return false;
}

void AcquisitionLoop::receive() {
    do {
        if (port_.InBufferCount() <= 0) {
            Tick_wait(false);
            continue;
        }
        const std::string chunk = port_.Input();
        if (drop_to_line_end_) {
            drop_to_line_end_ = !is_line_end(chunk);
            continue;
        }
        const std::optional<std::string> record = line_.take(chunk, clock_, stamp_flags(state_));
        if (!record) {
            continue;  // waiting characters are taken back to back, without yielding
        }
        complete_record(*record);
        if (end_) {
            return;
        }
        // More already waiting: go straight on, so the record rate is not held to one per tick
        // while the port's buffer fills. The window still handles what is pending once a tick,
        // so it answers as quickly as when the loop waited for every tick.
        if (!stopped() && port_.InBufferCount() > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - events_processed_at_ >= kTick) {
                window_.process_events(false);
                events_processed_at_ = now;
            }
        } else {
            Tick_wait(false);
        }
    } while (!stopped());
}

void AcquisitionLoop::complete_record(const std::string& record) {
    const LocalTime ended = clock_();
    // Records that could not be written earlier go first, each into the file of the moment its
    // line ended, so every file stays in order.
    FileWrite write = write_kept_records(kept_, state_, channel_, notices_);
    if (write.done() && !end_) {
        write.opened = File_open_at(state_, channel_, notices_, ended);
    }
    // END inside one of File_open's message boxes: the loop touches no file again.
    if (end_) {
        return;
    }

    // The first record since the loop was entered is shown only: it is neither written nor kept.
    const bool write_this = flg_first_ != kTrue;
    flg_first_ = kFalse;

    bool written = false;
    if (write.done() && write_this) {
        write.write_failure = channel_.write_line(record);
        written = write.write_failure == 0;
    }
    channel_.close();
    bool first_drop = false;
    if (write_this && !written) {
        first_drop = kept_.keep(record, ended);
    }
    if (write.done()) {
        notices_.spell_over();  // the files took everything they were given
    }

    // File_open reports its own failures; a write that failed (a full disk) is reported here,
    // with the text File_open uses for output that did not get out.
    if (write.write_failure != 0) {
        notices_.message_box(text::data_file_output_error(write.write_failure));
        if (end_) {
            return;
        }
    }
    show(record);
    if (first_drop) {
        window_.message_box(text::kKeptRecordsDropped);
    }
}

void AcquisitionLoop::show(const std::string& record) {
    if (disp_cnt_ == 0) {
        window_.set_display_text(record);
    } else {
        window_.set_display_text(window_.display_text() + "\r\n" + record);
    }
    ++disp_cnt_;
    if (disp_cnt_ >= kDisplayRecords) {  // the next record replaces the ten shown
        disp_cnt_ = 0;
    }
}

void AcquisitionLoop::Tick_wait(bool characters_waiting) {
    state_.tim_flag = kFalse;
    if (end_) {
        return;  // the window may be going away, and its timer with it
    }
    if (characters_waiting) {
        // Characters waiting: the wait ends at the next tick, so they are taken at the timer's
        // pace (one a tick while synchronising).
        enable_tim_f(true);
        while (state_.tim_flag != kTrue && !end_) {
            window_.process_events(true);
        }
        events_processed_at_ = std::chrono::steady_clock::now();
        return;
    }
    // Nothing waiting, so nothing to tick for: the timer rests and the wait sleeps until the
    // window has something to handle (the port's data, a click, a timer it needs), instead of
    // waking a thousand times a second to find nothing. The loop looks again after it.
    enable_tim_f(false);
    window_.process_events(true);
    events_processed_at_ = std::chrono::steady_clock::now();
}

void AcquisitionLoop::enable_tim_f(bool enabled) {
    if (tim_f_enabled_ != enabled) {
        tim_f_enabled_ = enabled;
        window_.enable_timer(enabled);
    }
}

void AcquisitionLoop::tim_f_Timer() {
    state_.tim_flag = kTrue;
}

}  // namespace sorvanta
