// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/session_events.h"
#include "core/ticker.h"
#include "mqtt/broker_link.h"
#include "mqtt/payload.h"
#include "mqtt/position_store.h"
#include "mqtt/record_reader.h"

namespace sorvanta {

// Everything a publisher needs, made from the settings by publisher_setup.h.
struct PublisherConfig {
    LinkConfig link;
    std::string topic;  // with its placeholders filled in
    int qos = 1;
    PayloadForm payload = PayloadForm::kLine;
    ValueOptions value;  // how the trend reads a record's value, for the JSON payload
    std::string data_directory;
    std::string position_file;
    // Whether publishing goes on from the position kept (after a restart, a kill); when not,
    // it begins at the data directory's end, as for a port that takes over a directory whose
    // records since were another port's.
    bool resume = true;
    // The messages published and not yet done with, at most; and their payloads' bytes.
    std::size_t window = 1000;
    std::size_t window_bytes = std::size_t{16} * 1024 * 1024;
};

// Where publishing stands, for the window and the logger.
struct PublishState {
    enum class Link { kConnecting, kPublishing, kAway };
    Link link = Link::kConnecting;
    std::string host;
    std::uint64_t behind = 0;  // records in the data files the broker has not yet taken
    // The data files past the position are still being counted: behind may grow.
    bool counting = false;

    friend bool operator==(const PublishState&, const PublishState&) = default;
};

// "Publishing to <host>: 0 behind", "Connecting to <host>: 3 behind", "Broker away: 1,234
// behind".
[[nodiscard]] std::string state_text(const PublishState& state);

// What a publisher tells. Every call comes on the event loop's thread.
class PublisherListener {
  public:
    virtual ~PublisherListener() = default;
    // The link's state changed (connecting, publishing, away).
    virtual void on_publish_state(const PublishState& /*state*/) {}
    // A failure the user must mend (a refused login, TLS), told once for each spell of it.
    virtual void on_publish_failure(const Message& /*message*/) {}
    // The logger's lines: the broker went away; it is back and the records that piled up
    // meanwhile are published.
    virtual void on_broker_away(std::string_view /*line*/) {}
    virtual void on_broker_back(std::string_view /*line*/) {}
};

// Publishes the records of the data files to a broker, in the order of the files, after they
// are in their file: the files are the queue. From a kept position (the file and offset of the
// first record the broker has not taken) it reads record lines as far as a window of messages
// in flight allows, and moves the position on as the broker acknowledges them (at QoS 0, as
// they are sent); the position goes to its file within a second. When the broker goes away,
// publishing starts again from the position once it is back, so no record is lost and at most
// the window's records are sent twice, each telling its file and offset. A slow or absent
// broker holds up nothing but the publishing itself: records go on into the files, and the
// backlog stays on the disk.
//
// As a session's listener, a record is only a sign that the files hold more; a record's line
// end time is kept for the JSON payload of an unstamped record. Records are reported once they
// are written, all those of one write together: so the records reported one after the other
// with their file at one size end there, one before the other, and a record's time goes to the
// line that ends exactly where its record must, with its text, or to none.
class RecordPublisher : public SessionListener, private LinkListener {
  public:
    struct Started {
        std::unique_ptr<RecordPublisher> publisher;
        std::optional<Message> failure;  // why there is none: the position is held elsewhere
    };
    // Takes the position file's lock, reads the position and begins connecting. A position of
    // another data directory, or none, or one not to be resumed, starts at the directory's end:
    // the records written from then on are published.
    [[nodiscard]] static Started start(PublisherConfig config, Ticker& ticker,
                                       PublisherListener* listener = nullptr);

    // Keeps the position of what the broker has taken and closes the connection.
    ~RecordPublisher() override;
    RecordPublisher(const RecordPublisher&) = delete;
    RecordPublisher& operator=(const RecordPublisher&) = delete;

    // The records of another data directory are published from now on: from its end.
    void set_data_directory(const std::string& directory);

    // The data files may hold more records: they are read soon, from the event loop.
    void nudge();

    [[nodiscard]] PublishState state() const;
    // The position of the first record the broker has not taken.
    [[nodiscard]] PublishPosition position() const;
    // The messages sent and not yet done with.
    [[nodiscard]] std::size_t in_flight() const { return in_flight_.size(); }

    // SessionListener
    void on_record(const RecordEvent& record) override;
    void on_data_file_made(std::string_view path) override;

    // How long a record reported waits for those after it before they are published together:
    // a line's records then cost the broker's and this program's wake-ups a batch, not one
    // each.
    static constexpr std::chrono::milliseconds kGather{10};
    // How often the data files are looked at when nothing says they grew.
    static constexpr std::chrono::seconds kLookInterval{1};
    // The line end times kept for records not yet read.
    static constexpr std::size_t kMostLineEnds = 65'536;
    // Records counted at one go toward the backlog, before the event loop gets its turn.
    static constexpr std::size_t kCountStep = 100'000;

  private:
    RecordPublisher(PublisherConfig config, Ticker& ticker, PublisherListener* listener,
                    std::unique_ptr<PositionStore> store, const PublishPosition& from);

    // LinkListener
    void on_connected() override;
    void on_done(int id) override;
    void on_lost(const LinkLoss& loss) override;
    void on_room() override;

    void pump();
    void count_step();
    void look_again();
    void begin_at(const PublishPosition& from);
    // What was sent and not yet taken is read and sent again.
    void rewind();
    void keep_position();
    void set_link(PublishState::Link link);
    void check_caught_up();
    [[nodiscard]] std::uint64_t behind() const;

    // A record the session reported, not yet read from its file.
    struct LineEnd {
        std::string file;  // its data file's name
        std::size_t hash = 0;
        std::size_t length = 0;
        LocalTime ended;
        std::uint64_t told_size = 0;  // its file's size when it was reported
        std::uint64_t next = 0;       // where its line must end; 0 until settled
    };
    static constexpr int kNoId = -1;
    // A message sent and not yet done with.
    struct InFlight {
        int id = kNoId;  // until the link gives it one
        bool done = false;
        std::uint64_t file = 0;  // the sequence number of its file in files_
        std::uint64_t next = 0;  // the offset after its line
        std::size_t bytes = 0;
        // Its line's end time, and whether it was read in step (JSON payloads only).
        std::optional<LineEnd> line_end;
        bool in_step = false;
    };
    [[nodiscard]] std::optional<LineEnd> line_end_of(const FileRecord& record);
    void settle_line_ends();
    void out_of_step();
    // The size of a data file a record was reported in; nothing when it cannot be had.
    [[nodiscard]] std::optional<std::uint64_t> told_file_size(std::string_view path);

    PublisherConfig config_;
    Ticker& ticker_;
    PublisherListener* listener_;
    std::unique_ptr<PositionStore> store_;
    JsonPayloads payloads_;

    std::string directory_;
    std::unique_ptr<RecordReader> reader_;   // at the next record to publish
    std::unique_ptr<RecordReader> counter_;  // counting the records ahead, for behind
    PublishPosition taken_;                  // the first record not yet taken by the broker
    PublishPosition kept_;                   // the position last handed to the store
    // Records counted from the start position: taken by the broker, read by the reader,
    // counted by the counter.
    std::uint64_t taken_count_ = 0;
    std::uint64_t read_count_ = 0;
    std::uint64_t read_furthest_ = 0;
    std::uint64_t counted_ = 0;
    bool counter_at_end_ = false;

    std::deque<InFlight> in_flight_;
    std::uint64_t first_in_flight_ = 0;  // the sequence number of in_flight_.front()
    std::unordered_map<int, std::uint64_t> by_id_;
    std::string path_name_;  // the file whose full path path_ is, for the JSON payload
    std::string path_;
    std::size_t in_flight_bytes_ = 0;
    // The names of the files the messages in flight came from, by sequence number.
    std::deque<std::string> files_;
    std::uint64_t first_file_ = 0;

    // Line end times of records the session reported, in the order of their lines, valid while
    // in_step_: then they are exactly the lines past the reader's position.
    std::deque<LineEnd> line_ends_;
    bool in_step_ = false;
    std::string told_path_;  // the file of the last record reported, open at told_fd_
    int told_fd_ = -1;

    std::unique_ptr<BrokerLink> link_;
    std::unique_ptr<Timer> pump_timer_;
    std::unique_ptr<Timer> count_timer_;
    std::unique_ptr<Timer> look_timer_;
    std::unique_ptr<Timer> keep_timer_;
    PublishState::Link link_state_ = PublishState::Link::kConnecting;
    bool away_told_ = false;
    std::uint64_t back_from_ = 0;  // taken_count_ when the broker came back
    std::optional<Message> failure_told_;
    int store_failure_told_ = 0;
};

}  // namespace sorvanta
