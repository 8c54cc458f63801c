// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/faulty_file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace sorvanta::test {

// Passes file operations on to the real file system, except where a test has switched on a
// failure, a substitution or a delay. Opens ask the refusal rule before the substitution rule;
// writes look at the full disk first, then at the two byte budgets. Both kinds of sync go through
// one function, which can hold them back, fail them, or note what they covered once they succeed.
// The sync notes and the hold share one mutex, because syncs may come from another thread than the
// test's.
int FaultyFileSystem::open(const char* path, int flags, mode_t mode) {
    ++opens;
    if (const int failure = refuse_open(path, flags); failure != 0) {
        errno = failure;
        return -1;
    }
    if (const std::string instead = open_instead(path, flags); !instead.empty()) {
        return posix_file_system().open(instead.c_str(), flags, mode);
    }
    return posix_file_system().open(path, flags, mode);
}

// The switches are tried in order, and the first one set decides: disk_full, space_left,
// bytes_before_full. Refused writes count in writes as well.
ssize_t FaultyFileSystem::write(int fd, const void* data, std::size_t size) {
    ++writes;
    if (disk_full) {
        errno = ENOSPC;
        return -1;
    }
    // All or nothing: with 10 left, a write of 8 goes out and leaves 2, then a write of 3 fails
    // and the 2 remain.
    if (space_left >= 0) {
        if (size > static_cast<std::size_t>(space_left)) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = posix_file_system().write(fd, data, size);
        if (n > 0) {
            space_left -= n;
        }
        return n;
    }
    // Short writes: with 10 left, a write of 8 leaves 2, a write of 5 then returns 2, and the next
    // fails with ENOSPC.
    if (bytes_before_full >= 0) {
        if (bytes_before_full == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t part = std::min(size, static_cast<std::size_t>(bytes_before_full));
        const ssize_t n = posix_file_system().write(fd, data, part);
        // Only what the real write took is used up, so a failed write leaves the budget alone.
        if (n > 0) {
            bytes_before_full -= n;
        }
        return n;
    }
    return posix_file_system().write(fd, data, size);
}

ssize_t FaultyFileSystem::pread(int fd, void* data, std::size_t size, off_t offset) {
    return posix_file_system().pread(fd, data, size, offset);
}

int FaultyFileSystem::fstat(int fd, struct stat* info) {
    return posix_file_system().fstat(fd, info);
}

int FaultyFileSystem::ftruncate(int fd, off_t length) {
    if (truncate_fails) {
        errno = EIO;
        return -1;
    }
    return posix_file_system().ftruncate(fd, length);
}

int FaultyFileSystem::close(int fd) {
    return posix_file_system().close(fd);
}

int FaultyFileSystem::unlink(const char* path) {
    return posix_file_system().unlink(path);
}

int FaultyFileSystem::fdatasync(int fd) {
    return sync(fd, Sync::Kind::kData);
}

// Taken as a directory sync whatever the descriptor is, so directory_sync_failure governs it.
int FaultyFileSystem::fsync(int fd) {
    return sync(fd, Sync::Kind::kDirectory);
}

int FaultyFileSystem::fcntl(int fd, int command, int argument) {
    return posix_file_system().fcntl(fd, command, argument);
}

int FaultyFileSystem::fchmod(int fd, mode_t mode) {
    return posix_file_system().fchmod(fd, mode);
}

int FaultyFileSystem::rename(const char* from, const char* to) {
    // Loaded once, so the value tested is the one put in errno even if another thread changes it
    // in between.
    if (const int failure = rename_failure.load(); failure != 0) {
        errno = failure;
        return -1;
    }
    return posix_file_system().rename(from, to);
}

int FaultyFileSystem::sync(int fd, Sync::Kind kind) {
    {
        // The wait gives up the mutex, so hold_syncs() and held_syncs() can be called meanwhile. A
        // sync that is not held adds and removes itself under one lock and is never seen as
        // waiting.
        std::unique_lock lock(sync_mutex_);
        ++syncs_waiting_;
        sync_released_.wait(lock, [this] { return !syncs_held_; });
        --syncs_waiting_;
    }
    // Looked up after the hold, so a failure set while a sync waits still applies to it.
    if (const int failure =
            kind == Sync::Kind::kData ? data_sync_failure.load() : directory_sync_failure.load();
        failure != 0) {
        errno = failure;
        return -1;
    }
    // What the file holds before the sync is what the sync puts on the disk.
    struct stat info {};
    if (posix_file_system().fstat(fd, &info) != 0) {
        return -1;
    }
    const int result = kind == Sync::Kind::kData ? posix_file_system().fdatasync(fd)
                                                 : posix_file_system().fsync(fd);
    // Failed syncs leave no note. The mutex is taken only now, so a slow real sync does not block
    // the readers.
    if (result == 0) {
        const std::lock_guard lock(sync_mutex_);
        syncs_.push_back(
            Sync{kind, FileId::of(info), info.st_size, std::chrono::steady_clock::now()});
    }
    return result;
}

std::vector<FaultyFileSystem::Sync> FaultyFileSystem::syncs() const {
    const std::lock_guard lock(sync_mutex_);
    return syncs_;
}

// Matches by file identity, not by name: after a rename over the path, syncs of the replaced file
// no longer count. A path that cannot be looked up gives an empty list.
std::vector<FaultyFileSystem::Sync> FaultyFileSystem::syncs_of(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    const Sync::Kind kind = S_ISDIR(info.st_mode) ? Sync::Kind::kDirectory : Sync::Kind::kData;
    std::vector<Sync> of;
    for (const Sync& s : syncs()) {
        if (s.kind == kind && s.file == FileId::of(info)) {
            of.push_back(s);
        }
    }
    return of;
}

// The flag changes under the mutex so that a sync about to wait cannot miss the wake-up; all
// waiters are woken, as several may be held.
void FaultyFileSystem::hold_syncs(bool held) {
    {
        const std::lock_guard lock(sync_mutex_);
        syncs_held_ = held;
    }
    sync_released_.notify_all();
}

int FaultyFileSystem::held_syncs() const {
    const std::lock_guard lock(sync_mutex_);
    return syncs_waiting_;
}

}  // namespace sorvanta::test
