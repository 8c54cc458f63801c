// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/session_events.h"
#include "mqtt/record_reader.h"

namespace sorvanta {

// How far publishing has come: the data directory and the position in it of the first record
// the broker has not yet taken.
struct PublishPosition {
    std::string directory;
    DataPosition at;

    friend bool operator==(const PublishPosition&, const PublishPosition&) = default;
};

// The directory for the publishing positions: $XDG_STATE_HOME/sorvanta, by default
// ~/.local/state/sorvanta; empty when neither is set.
[[nodiscard]] std::string position_directory(const char* xdg_state_home, const char* home);

// The position file of one settings file and port, in `directory`: "mqtt-<hash>.position",
// named by a hash of both, so that programs publishing from two settings files, or two ports,
// never share one.
[[nodiscard]] std::string position_file_path(const std::string& directory,
                                             std::string_view settings_file, std::string_view port);

// The position file's text, and back; empty for a text that is no position.
[[nodiscard]] std::string position_text(const PublishPosition& position);
[[nodiscard]] std::optional<PublishPosition> parse_position(std::string_view text);

// The publishing position on disk. One program at a time holds it: a lock file beside it,
// locked with flock for as long as the store lives, keeps a second program from publishing
// the same records. The position is written off the caller's thread, at most once a second,
// each time whole (a new file synced and renamed over the old), so a kill or a power cut
// leaves the last one written, never half of one.
class PositionStore {
  public:
    struct Opened {
        std::unique_ptr<PositionStore> store;
        std::optional<PublishPosition> kept;  // the position last written, when there is one
        std::optional<Message> failure;       // why there is no store
    };
    // Makes the directory when missing (only its owner may enter it) and takes the lock.
    [[nodiscard]] static Opened open(const std::string& path);

    // Writes whatever position was kept last, waits for it, and lets the lock go.
    ~PositionStore();
    PositionStore(const PositionStore&) = delete;
    PositionStore& operator=(const PositionStore&) = delete;

    // The position to be written: within a second of the last write, and at the end.
    void keep(const PublishPosition& position);
    // Writes the position kept last and returns once it is on the disk.
    void flush();
    // The errno of the last write that failed; 0 when the last one went well.
    [[nodiscard]] int failure() const;
    [[nodiscard]] const std::string& path() const { return path_; }

    static constexpr std::chrono::seconds kInterval{1};

  private:
    PositionStore(std::string path, int lock_fd);
    void work();
    [[nodiscard]] int write(const PublishPosition& position) const;

    std::string path_;
    int lock_fd_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::optional<PublishPosition> pending_;
    std::uint64_t kept_count_ = 0;     // positions handed over
    std::uint64_t written_count_ = 0;  // of them, the last one written (or tried)
    bool flush_asked_ = false;
    bool stopping_ = false;
    int failure_ = 0;
    std::thread thread_;
};

}  // namespace sorvanta
