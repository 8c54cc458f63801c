// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/file_system.h"

namespace sorvanta::test {

// A rule a test sets on its own thread and the sync worker's thread asks too: setting it and
// asking it never overlap.
template <class Result>
class OpenRule {
  public:
    using Function = std::function<Result(const std::string& path, int flags)>;

    OpenRule& operator=(Function rule) {
        const std::lock_guard lock(mutex_);
        rule_ = std::move(rule);
        return *this;
    }
    // What the rule answers; Result{} when none is set.
    Result operator()(const std::string& path, int flags) const {
        const std::lock_guard lock(mutex_);
        return rule_ ? rule_(path, flags) : Result{};
    }

  private:
    mutable std::mutex mutex_;
    Function rule_;
};

// The real file system, with failures a test switches on: what cannot be made real here (a full
// disk; a permission refused to root, who may open anything), and a note of what reached the
// disk, for a model of a power cut.
class FaultyFileSystem : public FileSystem {
  public:
    // Opens of paths for which this answers non-zero fail with that errno. It is given the path
    // and the open flags.
    OpenRule<int> refuse_open;
    // Opens of paths for which this answers a path open that one instead (/dev/null behind a
    // data file's name where no device can be made).
    OpenRule<std::string> open_instead;
    // Writes fail with ENOSPC while this is true.
    bool disk_full = false;
    // When set, a write gets out only this many bytes before the disk is full.
    long bytes_before_full = -1;
    // When set, a write that fits in this many bytes gets out whole and uses them up; one that
    // does not fit fails with ENOSPC and writes nothing, as a file system that refuses a write
    // it has no room for does.
    long space_left = -1;
    // Taking back part of a line fails (EIO) while this is true.
    bool truncate_fails = false;
    // While non-zero, syncs fail with this errno and put nothing on the disk: fdatasync, of a
    // file's data, and fsync, of a directory's entries.
    std::atomic<int> data_sync_failure = 0;
    std::atomic<int> directory_sync_failure = 0;
    // While non-zero, renames fail with this errno and leave both names as they were.
    std::atomic<int> rename_failure = 0;

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override;
    int fstat(int fd, struct stat* info) override;
    int ftruncate(int fd, off_t length) override;
    int close(int fd) override;
    int unlink(const char* path) override;
    int fdatasync(int fd) override;
    int fsync(int fd) override;
    int fcntl(int fd, int command, int argument) override;
    int fchmod(int fd, mode_t mode) override;
    int rename(const char* from, const char* to) override;

    // One sync that returned: of what, and how long the file was then (what a power cut from
    // then on leaves of it).
    struct Sync {
        enum class Kind { kData, kDirectory } kind;
        FileId file;
        off_t size = 0;
        std::chrono::steady_clock::time_point at;  // when it returned
    };
    [[nodiscard]] std::vector<Sync> syncs() const;
    // The syncs of the file now at `path` (fdatasync) or of the directory at `path` (fsync).
    [[nodiscard]] std::vector<Sync> syncs_of(const std::string& path) const;
    // While held, syncs wait before they reach the disk, as on a slow SD card; held_syncs()
    // counts those waiting.
    void hold_syncs(bool held);
    [[nodiscard]] int held_syncs() const;

    std::atomic<int> opens = 0;
    std::atomic<int> writes = 0;

  private:
    int sync(int fd, Sync::Kind kind);

    mutable std::mutex sync_mutex_;
    std::condition_variable sync_released_;
    std::vector<Sync> syncs_;
    bool syncs_held_ = false;
    int syncs_waiting_ = 0;
};

}  // namespace sorvanta::test
