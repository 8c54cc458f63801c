#include "acquisition/acquisition_loop.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "acquisition/data_files.h"
#include "acquisition/quiet_window.h"
#include "acquisition/rescue_file.h"
#include "acquisition/texts.h"

namespace sorvanta {

namespace {
constexpr std::int16_t kSyncLineEnds = 3;  // line ends skipped before the first record
constexpr std::int16_t kDisplayRecords = 10;
// Characters of one line taken between two looks at the clock: a megabyte without a line end
// still lets the window have its turn.
constexpr unsigned kChunksPerLook = 4096;
constexpr std::chrono::milliseconds kAtOnce{0};

// The stamp at the head of a stamped record. It was taken at the line's first character, with
// the settings of that moment: a Setting window closed since then may have changed whether
// stamps carry milliseconds, so the record itself tells.
std::size_t stamp_length(std::string_view record) {
    constexpr std::size_t kBare = stamp_size(false);
    return record.size() > kBare && record[kBare] == '.' ? stamp_size(true) : kBare;
}
}  // namespace

AcquisitionLoop::AcquisitionLoop(const kvtm37_def& settings, CommControl& port, WindowOps& window,
                                 LoopTimer& tim_f, std::function<void()> init_comm, Clock clock,
                                 DataChannel& channel, std::size_t kept_limit_bytes)
    : settings_(settings),
      port_(port),
      window_(window),
      tim_f_(tim_f),
      init_comm_(std::move(init_comm)),
      clock_(std::move(clock)),
      channel_(channel),
      notices_(window),
      kept_(kept_limit_bytes) {}

bool AcquisitionLoop::start() {
    if (phase_ != Phase::kIdle || ended_) {
        return false;
    }
    phase_ = Phase::kSynchronising;
    window_.set_status_panel(StatusPanel::kPhase, text::kInitializing);
    init_comm_();
    // A port that failed to open still synchronises: it simply finds nothing waiting until STOP.
    port_.InBufferCount(0);
    sync_cnt_ = 1;
    run_tim_f(std::nullopt);
    return true;
}

bool AcquisitionLoop::stop() {
    if (phase_ == Phase::kIdle || ended_) {
        return false;
    }
    phase_ = Phase::kIdle;
    run_tim_f(std::nullopt);
    window_.set_status_panel(StatusPanel::kPhase, text::kStopped);
    if (port_.PortOpen()) {
        port_.PortOpen(false);
    }
    return true;
}

void AcquisitionLoop::end() {
    if (ended_) {
        return;
    }
    ended_ = true;
    phase_ = Phase::kIdle;
    run_tim_f(std::nullopt);
    if (port_.PortOpen()) {
        port_.PortOpen(false);
    }
    write_kept_at_end();
}

void AcquisitionLoop::on_readable() {
    // While synchronising with tim_f running, the next tick takes the next chunk: one a tick.
    if (phase_ == Phase::kSynchronising && tim_f_interval_) {
        return;
    }
    take_waiting();
}

void AcquisitionLoop::tim_f_Timer() {
    take_waiting();
}

void AcquisitionLoop::take_waiting() {
    // A window that handles events while it shows something (a test holding the loop up) must
    // not start a second pass inside this one: the pass under way takes what arrives.
    if (taking_) {
        return;
    }
    taking_ = true;
    struct Done {
        bool& taking;
        ~Done() { taking = false; }
    } done{taking_};
    switch (phase_) {
        case Phase::kIdle:
            run_tim_f(std::nullopt);  // a stopped loop never looks at the port
            return;
        case Phase::kSynchronising:
            synchronise();
            return;
        case Phase::kReceiving:
            receive();
            return;
    }
}

void AcquisitionLoop::note_reconnected() {
    line_.clear();
    drop_to_line_end_ = true;
}

void AcquisitionLoop::synchronise() {
    // One chunk per tick at most; the port buffers the rest.
    if (port_.InBufferCount() > 0 && is_line_end(port_.Input())) {
        ++sync_cnt_;
        if (sync_cnt_ > kSyncLineEnds) {
            begin_receiving();
            receive();
            return;
        }
    }
    // More waiting: the next chunk at the next tick. Nothing: rest until the port has some.
    run_tim_f(port_.InBufferCount() > 0 ? std::optional(kTick) : std::nullopt);
}

void AcquisitionLoop::begin_receiving() {
    phase_ = Phase::kReceiving;
    window_.set_status_panel(StatusPanel::kPhase, text::kReceiving);
    line_.clear();              // a line cut short by an earlier STOP leaves nothing behind
    drop_to_line_end_ = false;  // synchronisation has found a line end already
    disp_cnt_ = 0;
}

void AcquisitionLoop::receive() {
    const auto turn_began = std::chrono::steady_clock::now();
    unsigned chunks = 0;
    while (phase_ == Phase::kReceiving) {
        if (port_.InBufferCount() <= 0) {
            run_tim_f(std::nullopt);  // sleeps until the port has received something
            return;
        }
        const std::string chunk = port_.Input();
        bool look_at_clock = ++chunks % kChunksPerLook == 0;
        if (drop_to_line_end_) {
            drop_to_line_end_ = !is_line_end(chunk);
        } else if (auto record = line_.take(chunk, clock_, stamp_flags(settings_))) {
            complete_record(std::move(*record));
            look_at_clock = true;
        }
        // Waiting characters are taken back to back; after a turn, the application's other
        // events (the window, a click) are handled before the rest is taken.
        if (look_at_clock && std::chrono::steady_clock::now() - turn_began >= kTurn) {
            run_tim_f(kAtOnce);
            return;
        }
    }
}

void AcquisitionLoop::complete_record(std::string record) {
    const LocalTime line_ended = clock_();
    // Should the file fail, its box counts this record among the kept ones (the first is not kept).
    const bool opened = File_open(settings_, data_file_, channel_, notices_, line_ended,
                                  kept_.size() + (flg_first_ ? 0 : 1));

    // The first record since the program started is shown only: it is neither written nor kept.
    const bool write_this = !flg_first_;
    flg_first_ = false;

    int write_failure = 0;
    bool written = false;
    if (opened) {
        // Records that could not be written earlier go first, so the file stays in order.
        write_failure = kept_.write_to(channel_);
        if (write_failure == 0 && write_this) {
            write_failure = channel_.write_line(record);
            written = write_failure == 0;
        }
    }
    channel_.close();
    bool first_drop = false;
    if (write_this && !written) {
        first_drop = kept_.keep(record);
    }
    if (opened && write_failure == 0) {
        notices_.spell_over();  // the file took everything it was given
    }

    // File_open reports its own failures; a write that failed (a full disk) is reported here,
    // with the text File_open uses for output that did not get out.
    if (write_failure != 0) {
        notices_.message_box({text::data_file_output_error(write_failure),
                              text::data_file_advice(write_failure, data_file_, kept_.size())});
    }
    show(record);
    if (first_drop) {
        window_.message_box(text::kept_records_dropped(kept_.limit_bytes()));
    }
    if (record_view_) {
        const std::size_t stamp = settings_.flg_datetime ? stamp_length(record) : 0;
        record_view_(RecordEvent{.text = record,
                                 .stamp = std::string_view(record).substr(0, stamp),
                                 .line_ended = line_ended});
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

void AcquisitionLoop::run_tim_f(std::optional<std::chrono::milliseconds> interval) {
    if (interval == tim_f_interval_) {
        return;
    }
    tim_f_interval_ = interval;
    if (interval) {
        tim_f_.start(*interval);
    } else {
        tim_f_.stop();
    }
}

void AcquisitionLoop::write_kept_at_end() {
    if (kept_.empty()) {
        return;
    }
    // Records kept because their file could not be written would go with the process: one last
    // try, without a box, since the program is ending.
    QuietWindow quiet(window_);
    if (File_open(settings_, data_file_, channel_, quiet, clock_(), kept_.size())) {
        (void)kept_.write_to(channel_);
    }
    channel_.close();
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

}  // namespace sorvanta
