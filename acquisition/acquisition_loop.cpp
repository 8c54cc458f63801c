// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/acquisition_loop.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "acquisition/data_files.h"
#include "acquisition/rescue_file.h"
#include "core/text_room.h"
#include "core/texts.h"

namespace sorvanta {

namespace {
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

AcquisitionLoop::AcquisitionLoop(const Settings& settings, Port& port, SessionObservers& observers,
                                 Timer& tick_timer, std::function<void()> set_up_port, Clock clock,
                                 DataChannel& channel, std::size_t kept_limit_bytes)
    : settings_(settings),
      port_(port),
      observers_(observers),
      tick_timer_(tick_timer),
      set_up_port_(std::move(set_up_port)),
      clock_(std::move(clock)),
      read_clock_([this] { return read_time(); }),
      channel_(channel),
      notices_(observers),
      kept_(kept_limit_bytes) {}

bool AcquisitionLoop::start() {
    if (phase_ != Phase::kIdle || ended_) {
        return false;
    }
    phase_ = Phase::kSynchronising;
    observers_.tell(&SessionListener::on_phase, SessionPhase::kInitializing);
    set_up_port_();
    // A port that failed to open still synchronises: it simply finds nothing waiting until STOP.
    port_.discard();
    line_.begin(settings_.line_end);
    line_ends_to_skip_ = settings_.skip_lines;
    run_tick_timer(std::nullopt);
    if (line_ends_to_skip_ <= 0) {
        begin_receiving();  // the first line after what was waiting is a record
    }
    return true;
}

bool AcquisitionLoop::stop() {
    if (phase_ == Phase::kIdle || ended_) {
        return false;
    }
    phase_ = Phase::kIdle;
    run_tick_timer(std::nullopt);
    observers_.tell(&SessionListener::on_phase, SessionPhase::kStopped);
    if (port_.is_open()) {
        port_.close();
    }
    sync_files();  // the run is over: what it wrote goes on the disk now
    return true;
}

void AcquisitionLoop::sync_files() {
    // The data file kept open between passes is let go: the next record opens its path afresh.
    channel_.close();
    channel_.sync_now();
}

void AcquisitionLoop::end() {
    if (ended_) {
        return;
    }
    ended_ = true;
    phase_ = Phase::kIdle;
    run_tick_timer(std::nullopt);
    if (port_.is_open()) {
        port_.close();
    }
    channel_.close();
    write_kept_at_end();
}

void AcquisitionLoop::on_readable() {
    // While synchronising with tick timer running, the next tick takes the next chunk: one a tick.
    if (phase_ == Phase::kSynchronising && tick_interval_) {
        return;
    }
    take_waiting();
}

void AcquisitionLoop::on_tick() {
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
            run_tick_timer(std::nullopt);  // a stopped loop never looks at the port
            return;
        case Phase::kSynchronising:
            synchronise();
            return;
        case Phase::kReceiving:
            receive();
            return;
    }
}

LocalTime AcquisitionLoop::read_time() {
    if (!read_time_) {
        read_time_ = clock_();
    }
    return *read_time_;
}

void AcquisitionLoop::note_reconnected(bool asked) {
    line_.clear();
    drop_to_line_end_ = !asked;
}

void AcquisitionLoop::synchronise() {
    // One chunk (a character) per tick at most; the port buffers the rest.
    if (port_.waiting() > 0 && line_.skip(port_.read(1).bytes)) {
        if (--line_ends_to_skip_ <= 0) {
            begin_receiving();
            receive();
            return;
        }
    }
    // More waiting: the next chunk at the next tick. Nothing: rest until the port has some.
    run_tick_timer(port_.waiting() > 0 ? std::optional(kTick) : std::nullopt);
}

void AcquisitionLoop::begin_receiving() {
    phase_ = Phase::kReceiving;
    observers_.tell(&SessionListener::on_phase, SessionPhase::kReceiving);
    line_.clear();              // a line cut short by an earlier STOP leaves nothing behind
    drop_to_line_end_ = false;  // synchronisation has found a line end already
}

void AcquisitionLoop::receive() {
    const auto turn_began = std::chrono::steady_clock::now();
    unsigned chunks = 0;
    int left_of_read = 0;  // bytes of the port's last read not taken yet
    while (phase_ == Phase::kReceiving) {
        if (left_of_read <= 0) {
            // Everything the port read last has been taken: its records go to their files
            // before the port is read again, so none waits for more bytes to come.
            write_batch();
            left_of_read = static_cast<int>(port_.waiting());
            read_time_.reset();
            if (left_of_read <= 0) {
                run_tick_timer(std::nullopt);  // sleeps until the port has received something
                return;
            }
        }
        // One character at a time: a line ends at a chunk that is exactly its line end.
        const Received taken = port_.read(1);
        const std::string& chunk = taken.bytes;
        left_of_read -= static_cast<int>(chunk.size());
        bool look_at_clock = ++chunks % kChunksPerLook == 0;
        if (drop_to_line_end_) {
            drop_to_line_end_ = !line_.skip(chunk);
        } else if (auto record = line_.take(chunk, read_clock_, stamp_flags(settings_))) {
            complete_record(std::move(*record));
            look_at_clock = true;
        }
        // Waiting characters are taken back to back; after a turn, the application's other
        // events (the window, a click) are handled before the rest is taken.
        if (look_at_clock && std::chrono::steady_clock::now() - turn_began >= kTurn) {
            write_batch();
            run_tick_timer(kAtOnce);
            return;
        }
    }
    write_batch();
}

void AcquisitionLoop::complete_record(std::string record) {
    // The file is the one of the moment the line ended, whenever the batch is written.
    const LocalTime line_ended = read_time();
    // The moment a stamped record stands for is its stamp's, which the line assembler took.
    const std::size_t stamp = settings_.stamp_date_time ? stamp_length(record) : 0;
    const LocalTime at = stamp != 0 ? line_.stamp_time() : line_ended;
    batch_.push_back(
        Completed{.text = std::move(record), .line_ended = line_ended, .at = at, .stamp = stamp});
}

std::size_t AcquisitionLoop::note_batch_file() {
    if (batch_file_count_ == batch_files_.size()) {
        batch_files_.emplace_back();
    }
    batch_files_[batch_file_count_].assign(data_file_);
    return batch_file_count_++;
}

void AcquisitionLoop::write_batch() {
    if (batch_.empty()) {
        return;
    }
    // Records that could not be written earlier go first, each into the file of the moment its
    // line ended, so every file stays in order.
    const std::size_t kept_before = kept_.size();
    const FileWrite kept_write =
        write_kept_records(kept_, settings_, data_file_, channel_, notices_);
    bool files_take = kept_write.done();
    int write_failure = kept_write.write_failure;
    bool first_drop = false;
    batch_file_count_ = 0;
    // Kept as a copy: the listeners still get the text.
    const auto keep = [&](Completed& record) {
        first_drop = kept_.keep(record.text, record.line_ended) || first_drop;
        record.fate = RecordFate::kKept;
    };

    // The records of one file, one opening, one write and one close; the next file, the next.
    for (std::size_t first = 0; first < batch_.size();) {
        std::size_t end = first + 1;
        while (end < batch_.size() && same_data_file(batch_[first].line_ended,
                                                     batch_[end].line_ended, settings_.file_span)) {
            ++end;
        }
        const std::size_t to_write = end - first;
        bool written = false;
        if (files_take) {
            // Should the file fail, its box counts these records among the kept ones.
            const bool opened = open_data_file(settings_, data_file_, channel_, notices_,
                                               batch_[first].line_ended, kept_.size() + to_write);
            if (opened) {
                lines_.clear();
                for (std::size_t i = first; i < end; ++i) {
                    lines_ += batch_[i].text;
                    lines_ += "\r\n";
                }
                // A write that fails part-way is cut back whole: all of them stay kept.
                write_failure = channel_.write_bytes(lines_);
                written = write_failure == 0;
            }
            // Kept open for the next pass when it took them all; closed otherwise.
            channel_.keep_open();
            files_take = written;
        }
        const std::size_t file = written ? note_batch_file() : 0;
        for (std::size_t i = first; i < end; ++i) {
            if (written) {
                batch_[i].fate = RecordFate::kWritten;
                batch_[i].file = file;
            } else {
                keep(batch_[i]);
            }
        }
        first = end;
    }
    if (files_take) {
        // The files took everything they were given, the records kept before among them.
        notices_.spell_over(kept_before > kept_.size() ? kept_before - kept_.size() : 0);
    }
    clear_text(lines_);

    // open_data_file reports its own failures; a write that failed (a full disk) is reported here,
    // with the text open_data_file uses for output that did not get out.
    if (write_failure != 0) {
        notices_.failure({text::data_file_output_error(write_failure),
                          text::data_file_advice(write_failure, data_file_, kept_.size())});
    }
    for (const Completed& record : batch_) {
        const std::string_view text = record.text;
        observers_.tell(&SessionListener::on_record,
                        RecordEvent{.text = text,
                                    .stamp = text.substr(0, record.stamp),
                                    .line_ended = record.line_ended,
                                    .at = record.at,
                                    .fate = record.fate,
                                    .data_file = record.fate == RecordFate::kWritten
                                                     ? std::string_view(batch_files_[record.file])
                                                     : std::string_view()});
    }
    batch_.clear();
    if (first_drop) {
        observers_.tell(&SessionListener::on_failure,
                        Message(text::kept_records_dropped(kept_.limit_bytes())));
    }
}

void AcquisitionLoop::run_tick_timer(std::optional<std::chrono::milliseconds> interval) {
    if (interval == tick_interval_) {
        return;
    }
    tick_interval_ = interval;
    if (interval) {
        tick_timer_.start(*interval);
    } else {
        tick_timer_.stop();
    }
}

void AcquisitionLoop::write_kept_at_end() {
    if (!kept_.empty()) {
        // Records kept because their file could not be written would go with the process: one
        // last try, with no failure told, since the program is ending.
        FailureNotices quiet(observers_, FailureNotices::Failures::kUntold);
        (void)write_kept_records(kept_, settings_, data_file_, channel_, quiet);
    }
    // Every record the files took is on the disk before the program ends.
    channel_.finish_syncing();
    rescue_kept();
}

void AcquisitionLoop::rescue_kept_in(std::string directory) {
    rescue_directory_ = std::move(directory);
}

void AcquisitionLoop::rescue_kept() {
    if (kept_.empty() || !rescue_directory_) {
        return;
    }
    // They stay kept as well: what the loop holds still says what no data file took.
    const RescueOutcome outcome = rescue_records(*rescue_directory_, kept_, clock_());
    const std::string report = rescue_report(outcome);
    observers_.tell(&SessionListener::on_rescued, RescueEvent{.rescued = outcome.rescued,
                                                              .lost = outcome.lost,
                                                              .path = outcome.path,
                                                              .report = report});
}

}  // namespace sorvanta
