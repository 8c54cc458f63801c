// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/sync_worker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace sorvanta {

namespace {

// The worker's own descriptor of a data file: never through a symbolic link, never waiting.
constexpr int kSyncFlags = O_NOFOLLOW | O_NONBLOCK;

std::string directory_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

SyncWorker::SharedDescriptor SyncWorker::share_descriptor(FileSystem& files, int fd) {
    return SharedDescriptor(new int(fd), [&files](const int* held) {
        (void)files.close(*held);
        delete held;
    });
}

SyncWorker::SyncWorker(FileSystem& files)
    : files_(files),
      now_(std::chrono::steady_clock::now),
      mode_(Mode::kThread),
      thread_([this](const std::stop_token& stop) { work(stop); }) {}

SyncWorker::SyncWorker(FileSystem& files, Driven, std::function<TimePoint()> now)
    : files_(files), now_(std::move(now)), mode_(Mode::kDriven) {}

SyncWorker::~SyncWorker() {
    finish();
}

void SyncWorker::took_records(const std::string& path, FileId file, bool made,
                              SharedDescriptor open) {
    std::unique_lock lock(mutex_);
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const File& f) { return f.path == path; });
    if (it == pending_.end()) {
        pending_.push_back(File{.path = path, .id = file, .open = nullptr});
        it = pending_.end() - 1;
    }
    it->id = file;
    it->open = std::move(open);
    it->made = it->made || made;
    if (it->dirty) {
        return;  // the way of nearly every record: its file waits for its second already
    }
    it->dirty = true;
    it->since = now_();
    const TimePoint due = std::max(it->since, it->synced_at + kInterval);
    if (mode_ == Mode::kFinished) {
        turn(lock, true);
    } else if (mode_ == Mode::kThread && due < next_look_) {
        woken_ = true;
        lock.unlock();
        wake_.notify_one();
    }
}

void SyncWorker::sync_now() {
    {
        const std::lock_guard lock(mutex_);
        if (mode_ == Mode::kFinished) {
            return;  // nothing waits: files are synced as they take records
        }
        ++asked_;
    }
    wake_.notify_one();
}

void SyncWorker::sync_now_and_wait() {
    std::unique_lock lock(mutex_);
    if (mode_ != Mode::kThread) {
        turn(lock, true);
        answered_ = asked_;
        return;
    }
    const std::uint64_t request = ++asked_;
    wake_.notify_one();
    done_.wait(lock, [&] { return answered_ >= request; });
}

void SyncWorker::finish() {
    std::unique_lock lock(mutex_);
    if (mode_ == Mode::kFinished) {
        return;
    }
    if (mode_ == Mode::kDriven) {
        turn(lock, true);
    } else {
        // The stop token wakes the worker, which syncs what waits and returns.
        lock.unlock();
        thread_.request_stop();
        thread_.join();
        lock.lock();
    }
    mode_ = Mode::kFinished;
}

std::optional<SyncWorker::TimePoint> SyncWorker::sync_due(TimePoint now) {
    std::unique_lock lock(mutex_);
    if (mode_ != Mode::kDriven) {
        return std::nullopt;  // the thread does this by itself
    }
    const bool all = asked_ > answered_;
    std::vector<Due> due = take_due(now, all);
    lock.unlock();
    for (const Due& d : due) {
        sync(d);
    }
    lock.lock();
    mark_synced(due, now);
    answered_ = asked_;
    return next_look(now);
}

void SyncWorker::work(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::uint64_t asked = asked_;
        const bool stopping = stop.stop_requested();
        turn(lock, asked > answered_ || stopping);
        if (asked > answered_) {
            answered_ = asked;
            done_.notify_all();
        }
        if (stopping) {
            if (!any_dirty()) {
                return;
            }
            continue;
        }
        if (asked_ > answered_) {
            continue;  // asked again during the turn
        }
        const std::optional<TimePoint> next = next_look(now_());
        next_look_ = next.value_or(TimePoint::max());
        woken_ = false;
        // Until a file is due sooner, a request, the end, or the next look's time.
        const auto woken = [this] { return woken_ || asked_ > answered_; };
        if (next) {
            (void)wake_.wait_until(lock, stop, *next, woken);
        } else {
            (void)wake_.wait(lock, stop, woken);
        }
        next_look_ = TimePoint::min();
    }
}

void SyncWorker::turn(std::unique_lock<std::mutex>& lock, bool all) {
    std::vector<Due> due = take_due(now_(), all);
    if (due.empty()) {
        return;
    }
    lock.unlock();
    for (const Due& d : due) {
        sync(d);
    }
    lock.lock();
    mark_synced(due, now_());
}

std::vector<SyncWorker::Due> SyncWorker::take_due(TimePoint now, bool all) {
    std::vector<Due> due;
    for (File& f : pending_) {
        if (f.dirty && (all || std::max(f.since, f.synced_at + kInterval) <= now)) {
            // Records that come from here on wait for the next sync: this one may miss them.
            // The writer's descriptor goes with the sync: once synced, the worker holds the
            // file open no longer, and the next note brings it again.
            due.push_back(Due{f.path, f.id, std::move(f.open), f.made});
            f.dirty = false;
            f.made = false;
        }
    }
    // A file synced a second ago or more may be synced again as soon as it takes a record.
    std::erase_if(pending_, [&](const File& f) {
        return !f.dirty && f.synced_at + kInterval <= now &&
               std::none_of(due.begin(), due.end(), [&](const Due& d) { return d.path == f.path; });
    });
    return due;
}

void SyncWorker::mark_synced(const std::vector<Due>& done, TimePoint now) {
    for (const Due& d : done) {
        for (File& f : pending_) {
            if (f.path == d.path) {
                f.synced_at = now;
            }
        }
    }
}

std::optional<SyncWorker::TimePoint> SyncWorker::next_look(TimePoint now) const {
    std::optional<TimePoint> next;
    for (const File& f : pending_) {
        // A file that waits is due at its time; one synced less than a second ago is looked at
        // again when its second is up, so a record it takes meanwhile needs no wake-up.
        const TimePoint at =
            f.dirty ? std::max(f.since, f.synced_at + kInterval) : f.synced_at + kInterval;
        if ((f.dirty || at > now) && (!next || at < *next)) {
            next = at;
        }
    }
    return next;
}

bool SyncWorker::any_dirty() const {
    return std::any_of(pending_.begin(), pending_.end(), [](const File& f) { return f.dirty; });
}

void SyncWorker::sync(const Due& due) {
    if (due.open) {
        (void)files_.fdatasync(*due.open);  // the very file that took the records, open still
    } else {
        const int fd = open_same_file(due.path, due.id);
        if (fd < 0) {
            return;  // the name no longer leads to the file that took the records
        }
        (void)files_.fdatasync(fd);
        (void)files_.close(fd);
    }
    if (due.made) {
        const int dir = files_.open(directory_of(due.path).c_str(), O_RDONLY | O_DIRECTORY, 0);
        if (dir >= 0) {
            (void)files_.fsync(dir);
            (void)files_.close(dir);
        }
    }
}

int SyncWorker::open_same_file(const std::string& path, FileId id) {
    int fd = files_.open(path.c_str(), O_RDONLY | kSyncFlags, 0);
    if (fd < 0 && errno == EACCES) {
        // A data file that may be written but not read is synced all the same.
        fd = files_.open(path.c_str(), O_WRONLY | kSyncFlags, 0);
    }
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (files_.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || FileId::of(info) != id) {
        (void)files_.close(fd);
        return -1;
    }
    return fd;
}

}  // namespace sorvanta
