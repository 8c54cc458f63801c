// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/file_system.h"

namespace sorvanta {

// Puts the records of the data files on the disk, off the acquisition loop's thread. A file that
// took records is synced (fdatasync) within a second of its first record not yet synced and at
// most once a second, so a power cut loses at most the last second of records, while a slow disk
// or an SD card never holds up reading or stamping. The directory of a file just made is synced
// (fsync) once with it, so the file's name survives as well. The loop's thread only notes which
// file took records, under a mutex and without a system call; the worker reaches the file by its
// name, opening it itself and syncing it only while the name still leads to that very file, or
// through the writer's own descriptor when the writer keeps the file open and shares it.
//
// The worker's thread is a std::jthread the worker owns: started by the constructor, asked to
// stop (its stop token) and joined by finish() or, at the latest, the destructor, after it has
// synced what was still waiting. Nothing else starts, stops or outlives it.
class SyncWorker {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds kInterval{1};

    // A data file's descriptor that its writer keeps open and shares with the worker, so the
    // worker syncs through it instead of opening the name again; it stays open as long as either
    // holds it, and is closed by whoever lets it go last (share_descriptor).
    using SharedDescriptor = std::shared_ptr<const int>;
    // `fd`, open in `files`, as a descriptor to share: closed through `files` when the last
    // holder lets it go, so `files` must outlive every holder.
    [[nodiscard]] static SharedDescriptor share_descriptor(FileSystem& files, int fd);

    // Syncs on a thread of its own.
    explicit SyncWorker(FileSystem& files = posix_file_system());
    // Syncs only in sync_due(), at the times `now` gives: no thread, for a model of the timing.
    struct Driven {};
    SyncWorker(FileSystem& files, Driven, std::function<TimePoint()> now);
    // Finishes first (finish()).
    ~SyncWorker();
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;

    // `path`, naming `file`, has taken records; called once their writes have returned. `made`
    // when the opening that wrote them made the file, so its directory goes to the disk too.
    // With `open`, the writer's descriptor of the file, the file is synced through it (its name
    // is the file's all the same, for its directory and to tell files apart); without, the
    // worker opens the name. A file is reached the way its last note says; the worker holds
    // the descriptor until the sync that follows the note, no longer.
    void took_records(const std::string& path, FileId file, bool made,
                      SharedDescriptor open = nullptr);

    // A run ends: every file with records not yet synced is synced now, without waiting for its
    // second. Returns at once.
    void sync_now();
    // The same, returning once those syncs are done: at the program's end.
    void sync_now_and_wait();
    // Syncs what is pending, waits for it and ends the thread (asks it to stop and joins it).
    // Files that take records after this are synced at once on the caller's thread.
    void finish();

    // A driven worker's turn at `now`: syncs the files whose time has come (every file waiting
    // after sync_now()). Returns when it would look again, or nothing when no file waits.
    std::optional<TimePoint> sync_due(TimePoint now);

  private:
    struct File {
        std::string path;
        FileId id;
        SharedDescriptor open;  // the writer's descriptor, when it shares one
        bool made = false;      // its directory's entry for it is not synced yet
        bool dirty = false;     // records came since its last sync began
        TimePoint since{};      // the first of them
        TimePoint synced_at = TimePoint::min();
    };
    struct Due {
        std::string path;
        FileId id;
        SharedDescriptor open;
        bool made = false;
    };
    enum class Mode { kThread, kDriven, kFinished };

    void work(const std::stop_token& stop);
    // The calls below need the lock held.
    [[nodiscard]] std::vector<Due> take_due(TimePoint now, bool all);
    void mark_synced(const std::vector<Due>& done, TimePoint now);
    [[nodiscard]] std::optional<TimePoint> next_look(TimePoint now) const;
    [[nodiscard]] bool any_dirty() const;
    // One turn: takes what is due, syncs it without the lock, marks it synced.
    void turn(std::unique_lock<std::mutex>& lock, bool all);
    // The system calls, without the lock.
    void sync(const Due& due);
    [[nodiscard]] int open_same_file(const std::string& path, FileId id);

    FileSystem& files_;
    std::function<TimePoint()> now_;
    Mode mode_;

    std::mutex mutex_;
    // The worker: a file is due sooner (woken_), a request (asked_), the end (its stop token).
    std::condition_variable_any wake_;
    std::condition_variable done_;  // sync_now_and_wait: its request is answered
    std::vector<File> pending_;     // files that took records, or were synced within a second
    // When the worker looks again by itself: TimePoint::max() while it waits for a note, min()
    // while it is awake (it will look anyway).
    TimePoint next_look_ = TimePoint::min();
    std::uint64_t asked_ = 0;  // requests to sync everything now
    std::uint64_t answered_ = 0;
    bool woken_ = false;  // a file is due before the worker would look again
    // The last member: asked to stop and joined before anything it uses goes. Empty when driven.
    std::jthread thread_;
};

}  // namespace sorvanta
