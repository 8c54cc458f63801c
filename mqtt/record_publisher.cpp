// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/record_publisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "core/regular_file.h"
#include "mqtt/publish_texts.h"

namespace sorvanta {

namespace {

// A zero delay runs the work from the event loop, not within the caller, so several nudges before
// that turn share one pump.
constexpr std::chrono::milliseconds kNow{0};
// After a kill the kept position may be about this much behind, so records the broker took in that
// last interval are sent again.
constexpr std::chrono::seconds kKeepInterval{1};

std::string_view file_name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Gives "data" for "data/20240101.txt", and an empty view when there is no slash. The result is
// compared with directory_ as plain text, so another spelling of the same directory does not
// match.
std::string_view directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// Lets a reported record be compared with a line read later without keeping its text. The value is
// only compared within this run, as std::hash need not give the same one in another.
std::size_t text_hash(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

}  // namespace

// The connecting text stands after the switch, so every path returns a text.
std::string state_text(const PublishState& state) {
    switch (state.link) {
        case PublishState::Link::kPublishing:
            return text::publishing_state(state.host, state.behind);
        case PublishState::Link::kAway:
            return text::broker_away_state(state.behind);
        case PublishState::Link::kConnecting:
            break;
    }
    return text::connecting_state(state.host, state.behind);
}

// Opens the store first, since without it there is no publisher. The kept position is used only
// when resuming is asked for and it names this same directory; an offset into another directory's
// files would mean nothing here.
RecordPublisher::Started RecordPublisher::start(PublisherConfig config, Ticker& ticker,
                                                PublisherListener* listener) {
    PositionStore::Opened opened = PositionStore::open(config.position_file);
    if (!opened.store) {
        return {nullptr, std::move(opened.failure)};
    }
    PublishPosition from;
    if (config.resume && opened.kept && opened.kept->directory == config.data_directory) {
        from = *opened.kept;
    } else {
        from = {config.data_directory, end_of_records(config.data_directory)};
    }
    std::unique_ptr<RecordPublisher> publisher(
        new RecordPublisher(std::move(config), ticker, listener, std::move(opened.store), from));
    return {std::move(publisher), std::nullopt};
}

// The JSON payloads are set up from config_.value, not from the parameter, which has been moved
// from by then. This relies on config_ being declared before payloads_.
RecordPublisher::RecordPublisher(PublisherConfig config, Ticker& ticker,
                                 PublisherListener* listener, std::unique_ptr<PositionStore> store,
                                 const PublishPosition& from)
    : config_(std::move(config)),
      ticker_(ticker),
      listener_(listener),
      store_(std::move(store)),
      payloads_(config_.value) {
    // The timers repeat until stopped. Stopping this one first lets a nudge() made while counting
    // or pumping start it again.
    pump_timer_ = ticker_.make_timer([this] {
        pump_timer_->stop();
        count_step();
        pump();
    });
    count_timer_ = ticker_.make_timer([this] {
        count_timer_->stop();
        count_step();
    });
    look_timer_ = ticker_.make_timer([this] {
        look_again();
        nudge();
    });
    keep_timer_ = ticker_.make_timer([this] { keep_position(); });
    // The readers and the taken position must exist before the link starts, because its callbacks
    // use them.
    begin_at(from);
    // Stores the starting position at once, so a restart before the first acknowledgement goes on
    // from here rather than from a later end of the directory.
    keep_position();
    // LinkListener is a private base, so the conversion has to be made here; make_unique could not
    // make it.
    LinkListener& link_listener = *this;
    link_ = std::make_unique<BrokerLink>(config_.link, ticker_, link_listener);
    look_timer_->start(kLookInterval);
    keep_timer_->start(kKeepInterval);
    link_->start();
    nudge();
}

RecordPublisher::~RecordPublisher() {
    // No callback comes once the link is gone; what the broker took by then is kept.
    link_.reset();
    keep_position();
    if (told_fd_ >= 0) {
        ::close(told_fd_);
    }
}

// Drops all that belongs to the former position. With by_id_ empty, a late acknowledgement for the
// former directory finds no entry and cannot move the new position. The counts start from zero
// again, relative to the new start, and line end times wait until the reader has reached the end
// once.
void RecordPublisher::begin_at(const PublishPosition& from) {
    directory_ = from.directory;
    taken_ = from;
    reader_ = std::make_unique<RecordReader>(directory_, from.at);
    counter_ = std::make_unique<RecordReader>(directory_, from.at);
    taken_count_ = read_count_ = read_furthest_ = counted_ = 0;
    counter_at_end_ = false;
    back_from_ = 0;
    in_flight_.clear();
    by_id_.clear();
    in_flight_bytes_ = 0;
    files_.clear();
    first_file_ = 0;
    line_ends_.clear();
    in_step_ = false;
}

void RecordPublisher::set_data_directory(const std::string& directory) {
    // Starting over for the same directory would jump to its end and skip the records not yet
    // taken.
    if (directory == directory_) {
        return;
    }
    begin_at({directory, end_of_records(directory)});
    keep_position();
    nudge();
}

void RecordPublisher::nudge() {
    if (!pump_timer_->active()) {
        pump_timer_->start(kNow);
    }
}

void RecordPublisher::look_again() {
    reader_->look_again();
    counter_->look_again();
}

void RecordPublisher::on_record(const RecordEvent& record) {
    // The readers work on directory_ alone, so a line written elsewhere would never be met, and
    // its time would be matched against the wrong line.
    if (record.data_file.empty() || directory_of(record.data_file) != directory_) {
        // Its line comes into a file later, or into another directory: unannounced.
        out_of_step();
    } else {
        const std::string_view name = file_name_of(record.data_file);
        if (name != reader_->file_name() || name != counter_->file_name()) {
            look_again();
        }
        // Times are gathered only while in step. Otherwise unreported lines still lie ahead of the
        // reader, and the oldest time kept would not be the next line's.
        if (config_.payload == PayloadForm::kJson && in_step_) {
            const std::optional<std::uint64_t> size = told_file_size(record.data_file);
            if (!size || line_ends_.size() >= kMostLineEnds) {
                out_of_step();
            } else {
                line_ends_.push_back({std::string(name), text_hash(record.text), record.text.size(),
                                      record.line_ended, *size, 0});
            }
        }
    }
    // The records of the next few milliseconds go with this one.
    if (!pump_timer_->active()) {
        pump_timer_->start(kGather);
    }
}

// Keeps the last file open, so a run of records in one file costs one fstat each. A failed open
// leaves told_fd_ negative and is tried again at the next record.
std::optional<std::uint64_t> RecordPublisher::told_file_size(std::string_view path) {
    if (told_fd_ < 0 || path != told_path_) {
        if (told_fd_ >= 0) {
            ::close(told_fd_);
        }
        told_path_ = std::string(path);
        told_fd_ =
            open_regular_file(posix_file_system(), told_path_, O_RDONLY | O_NOFOLLOW, 0, ENXIO)
                .fd.release();
    }
    struct stat info {};
    if (told_fd_ < 0 || ::fstat(told_fd_, &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

// Times come back once pump() has read to the end of the files with no reported record left over.
void RecordPublisher::out_of_step() {
    in_step_ = false;
    line_ends_.clear();
}

// Works out where each newly reported line must end. Entries settled earlier, or put back by
// rewind(), keep their value. For two records of 10 and 20 bytes reported at file size 100, the
// last line ends at 100 and takes 22 bytes, so the first ends at 78.
void RecordPublisher::settle_line_ends() {
    std::size_t first = line_ends_.size();
    while (first > 0 && line_ends_[first - 1].next == 0) {
        --first;
    }
    // Back from the last: the last record reported at one size of its file ends there, and each
    // before it where the next one's line begins.
    std::uint64_t end = 0;
    for (std::size_t i = line_ends_.size(); i-- > first;) {
        LineEnd& line_end = line_ends_[i];
        if (i + 1 == line_ends_.size() || line_ends_[i + 1].told_size != line_end.told_size ||
            line_ends_[i + 1].file != line_end.file) {
            end = line_end.told_size;
        }
        const std::uint64_t line = line_end.length + 2;  // and its CR LF
        // One that cannot be there is never matched.
        line_end.next = end >= line ? end : std::numeric_limits<std::uint64_t>::max();
        end = end >= line ? end - line : 0;
    }
}

void RecordPublisher::on_data_file_made(std::string_view /*path*/) {
    look_again();
    nudge();
}

std::optional<RecordPublisher::LineEnd> RecordPublisher::line_end_of(const FileRecord& record) {
    if (!in_step_) {
        return std::nullopt;
    }
    // In step, every line read is the oldest record reported; anything else means a line came
    // unannounced, and the times are no longer known to belong to their lines.
    if (!line_ends_.empty()) {
        settle_line_ends();
        const LineEnd& front = line_ends_.front();
        // Place and length are compared before the hash, so the text is hashed only when all else
        // agrees.
        if (front.next == record.next && front.length == record.text.size() &&
            front.file == reader_->file_name() && front.hash == text_hash(record.text)) {
            LineEnd found = std::move(line_ends_.front());
            line_ends_.pop_front();
            return found;
        }
    }
    out_of_step();
    return std::nullopt;
}

// Reads and sends until the window is full, the link is down or no record is ready. The byte limit
// is checked before reading, so the last message may go over it by its own size.
void RecordPublisher::pump() {
    while (link_->connected() && in_flight_.size() < config_.window &&
           in_flight_bytes_ < config_.window_bytes) {
        const std::optional<FileRecord> record = reader_->next();
        if (!record) {
            if (reader_->at_end()) {
                // Every line is read: the records reported from now on are the lines to come.
                if (line_ends_.empty()) {
                    in_step_ = config_.payload == PayloadForm::kJson;
                } else {
                    // The files are read to the end, yet reported records remain unmatched: their
                    // lines are not where they were expected.
                    out_of_step();
                }
            }
            break;
        }
        if (files_.empty() || files_.back() != reader_->file_name()) {
            files_.push_back(reader_->file_name());
        }
        InFlight entry;
        entry.file = first_file_ + files_.size() - 1;
        entry.next = record->next;
        // Declared outside the branch because payload views it until publish() has returned.
        std::string json;
        std::string_view payload = record->text;
        if (config_.payload == PayloadForm::kJson) {
            const bool was_in_step = in_step_;
            entry.line_end = line_end_of(*record);
            entry.in_step = was_in_step && entry.line_end.has_value();
            if (path_name_ != reader_->file_name()) {
                path_name_ = reader_->file_name();
                path_ = reader_->file_path();
            }
            json = payloads_.payload(
                {record->text, path_, record->offset,
                 entry.line_end ? std::optional(entry.line_end->ended) : std::nullopt});
            payload = json;
        }
        entry.bytes = payload.size();
        in_flight_bytes_ += entry.bytes;
        const std::uint64_t sequence = first_in_flight_ + in_flight_.size();
        // The entry goes in before publish(), which may call on_done() or on_lost() before it
        // returns; both need to find it there.
        in_flight_.push_back(std::move(entry));
        read_furthest_ = std::max(read_furthest_, ++read_count_);

        const std::optional<int> id = link_->publish(config_.topic, payload, config_.qos);
        if (!id) {
            return;  // the link is lost, and publishing rewound to what the broker took
        }
        // At QoS 0 the message may be done already, and gone from the window.
        if (sequence >= first_in_flight_) {
            InFlight& sent = in_flight_[sequence - first_in_flight_];
            sent.id = *id;
            if (!sent.done) {
                by_id_[*id] = sequence;
            }
        }
    }
    check_caught_up();
}

void RecordPublisher::on_done(int id) {
    std::uint64_t sequence = 0;
    if (const auto found = by_id_.find(id); found != by_id_.end()) {
        sequence = found->second;
        by_id_.erase(found);
    } else if (!in_flight_.empty() && in_flight_.back().id == kNoId) {
        sequence = first_in_flight_ + in_flight_.size() - 1;  // sent within publish()
    } else {
        return;  // a message of a directory left since
    }
    in_flight_[sequence - first_in_flight_].done = true;
    // Acknowledgements may come out of order, but the position passes only an unbroken run from
    // the front. If 6 is done before 5, nothing moves until 5 is done; then both are taken at
    // once.
    while (!in_flight_.empty() && in_flight_.front().done) {
        const InFlight& front = in_flight_.front();
        taken_.at.file = files_[front.file - first_file_];
        taken_.at.offset = front.next;
        ++taken_count_;
        in_flight_bytes_ -= front.bytes;
        in_flight_.pop_front();
        ++first_in_flight_;
    }
    // The names of files no message in flight comes from any more, but the last.
    const std::uint64_t oldest =
        in_flight_.empty() ? first_file_ + files_.size() - 1 : in_flight_.front().file;
    while (first_file_ < oldest) {
        files_.pop_front();
        ++first_file_;
    }
}

void RecordPublisher::on_room() {
    pump();
}

void RecordPublisher::on_connected() {
    // After a successful connection the same failure counts as a new spell and is told again.
    failure_told_.reset();
    set_link(PublishState::Link::kPublishing);
    nudge();
    pump();
}

void RecordPublisher::on_lost(const LinkLoss& loss) {
    // Comes before any listener is told, so the window is already empty when state() or
    // in_flight() is asked from a callback.
    rewind();
    if (loss.failure && loss.failure != failure_told_) {
        failure_told_ = loss.failure;
        if (listener_ != nullptr) {
            listener_->on_publish_failure(*loss.failure);
        }
    }
    // Stays set until the backlog is published, not just until the link is up. Failed attempts and
    // losses in between give no second line and leave back_from_ as it was.
    if (!away_told_) {
        away_told_ = true;
        back_from_ = taken_count_;
        if (listener_ != nullptr) {
            listener_->on_broker_away(
                text::broker_away_line(config_.link.broker.host, loss.why, behind()));
        }
    }
    set_link(PublishState::Link::kAway);
}

void RecordPublisher::rewind() {
    // The times of lines in flight go back before those not yet read, while they all are in
    // step; else the lines read again get none.
    const bool all_in_step = std::all_of(in_flight_.begin(), in_flight_.end(),
                                         [](const InFlight& entry) { return entry.in_step; });
    if (in_step_ && all_in_step) {
        // Walked from the newest to the oldest, since each goes to the front; the oldest line then
        // comes first again, as the reader will meet it.
        for (auto it = in_flight_.rbegin(); it != in_flight_.rend(); ++it) {
            line_ends_.push_front(std::move(*it->line_end));
        }
    } else {
        out_of_step();
    }
    // Messages done behind an unfinished one are read again too, as the position never passed
    // them.
    reader_ = std::make_unique<RecordReader>(directory_, taken_.at);
    read_count_ = taken_count_;
    first_in_flight_ += in_flight_.size();
    in_flight_.clear();
    by_id_.clear();
    in_flight_bytes_ = 0;
    first_file_ += files_.size();
    files_.clear();
}

// Counts in bounded steps: 250,000 records take three, of 100,000, 100,000 and 50,000. A full step
// starts the timer for the next one; a short one ends the count for now.
void RecordPublisher::count_step() {
    std::size_t counted = 0;
    while (counted < kCountStep && counter_->next()) {
        ++counted;
    }
    counted_ += counted;
    // A short step alone is not enough: the counter also stops early at a later file it cannot
    // open yet.
    counter_at_end_ = counted < kCountStep && counter_->at_end();
    if (counted == kCountStep) {
        count_timer_->start(kNow);
    }
    check_caught_up();
}

std::uint64_t RecordPublisher::behind() const {
    // Either reader may be ahead, so the larger count is used. With 120 counted, 125 read and 100
    // taken, 25 are behind. read_furthest_ is not set back by rewind(), so a lost link does not
    // shrink the figure.
    return std::max(counted_, read_furthest_) - taken_count_;
}

void RecordPublisher::check_caught_up() {
    // behind() may be 0 while later records are still uncounted, so the counter must have reached
    // the end as well.
    if (away_told_ && link_ && link_->connected() && counter_at_end_ && behind() == 0) {
        away_told_ = false;
        if (listener_ != nullptr) {
            listener_->on_broker_back(
                text::broker_back_line(config_.link.broker.host, taken_count_ - back_from_));
        }
    }
}

// Writes only when the position has moved, but looks at the store's failure every time. Recording
// a zero too makes a failure that returns after a good spell be told again.
void RecordPublisher::keep_position() {
    if (taken_ != kept_) {
        store_->keep(taken_);
        kept_ = taken_;
    }
    const int failure = store_->failure();
    if (failure != 0 && failure != store_failure_told_ && listener_ != nullptr) {
        listener_->on_publish_failure(text::position_unusable(store_->path(), failure));
    }
    store_failure_told_ = failure;
}

void RecordPublisher::set_link(PublishState::Link link) {
    // Repeated losses while the broker is away would otherwise report the same state each time.
    if (link == link_state_) {
        return;
    }
    link_state_ = link;
    if (listener_ != nullptr) {
        listener_->on_publish_state(state());
    }
}

PublishState RecordPublisher::state() const {
    return {link_state_, config_.link.broker.host, behind(), !counter_at_end_};
}

PublishPosition RecordPublisher::position() const {
    // May be ahead of the stored position until keep_position() next runs.
    return taken_;
}

}  // namespace sorvanta
