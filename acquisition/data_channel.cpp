// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/data_channel.h"

#include "acquisition/sync_worker.h"
#include "core/regular_file.h"
#include "core/text_room.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace sorvanta {

namespace {
constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
// A data file is a regular file named in its directory: a symbolic link is not followed (out of
// the directory, its records would land in whatever file it names). Opening never waits (a FIFO
// without a reader would hold the program for good): open_regular_file sees to that.
constexpr int kDataFileFlags = O_NOFOLLOW;
// Anything else named like the data file (a FIFO, a device, a socket) is no data file: ENXIO is
// what the system itself answers for a FIFO nobody reads.
constexpr int kNotADataFile = ENXIO;
}  // namespace

DataChannel::DataChannel(FileSystem& files, SyncWorker* sync) : files_(files), sync_(sync) {}

DataChannel::~DataChannel() {
    close();
}

int DataChannel::open_with(const std::string& path, int flags) {
    if (fd_ >= 0) {
        if (!kept_) {
            return EBUSY;
        }
        close();  // the file kept from the last pass gives way
    }
    RegularFile file =
        open_regular_file(files_, path, flags | kDataFileFlags, kNewFileMode, kNotADataFile);
    if (file.error != 0) {
        forget_whole();  // whatever stands at the name now, it is looked at again
        return file.error;
    }
    const struct stat info = file.info;
    fd_ = file.fd.release();  // the channel closes it, or hands it to the sync worker
    path_ = path;
    id_ = FileId::of(info);
    size_ = info.st_size;
    took_records_ = false;
    made_ = false;
    path_checked_at_.reset();
    return 0;
}

int DataChannel::open_for_reading(const std::string& path) {
    return open_with(path, O_RDONLY);
}

int DataChannel::open_for_writing(const std::string& path) {
    return open_with(path, O_WRONLY | O_CREAT);
}

int DataChannel::open_for_append(const std::string& path) {
    return open_with(path, O_WRONLY | O_CREAT | O_APPEND);
}

bool DataChannel::reopen_whole(const std::string& path, const LocalTime& now) {
    if (kept_) {
        if (path == path_ && kept_file_whole(now)) {
            kept_ = false;
            return true;
        }
        // Another day's or hour's file, or this one is no longer where and as the channel left
        // it: whatever stands at the name now is looked at afresh.
        const bool same_path = path == path_;
        close();
        if (same_path) {
            forget_whole();
        }
    }
    if (whole_path_.empty() || path != whole_path_) {
        return false;
    }
    // A file that is gone is not made here: the whole way makes it, with its header.
    if (open_with(path, O_WRONLY | O_APPEND) != 0) {
        return false;
    }
    if (id_ != whole_id_ || size_ != whole_size_) {
        // Another file at the name (swapped in, or made again), or one that something else has
        // written to or cut short: its end is looked at first.
        close();
        forget_whole();
        return false;
    }
    return true;
}

bool DataChannel::kept_file_whole(const LocalTime& now) {
    struct stat info {};
    // Unlinked (deleted, or renamed over), cut short or written to by another: not as left.
    if (path_ != whole_path_ || files_.fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink == 0 || FileId::of(info) != whole_id_ || info.st_size != whole_size_) {
        return false;
    }
    // A file renamed away keeps its link: only its path tells, looked at once a second, so no
    // record goes on landing in it for longer than that.
    LocalTime second = now;
    second.millisecond = 0;
    if (path_checked_at_ != second) {
        if (!path_leads_to_open_file()) {
            return false;
        }
        path_checked_at_ = second;
    }
    return true;
}

bool DataChannel::path_leads_to_open_file() {
    // O_PATH opens nothing for reading or writing: a FIFO or a device at the name is only
    // looked at.
    const int fd = files_.open(path_.c_str(), O_PATH | O_NOFOLLOW, 0);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool same =
        files_.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && FileId::of(info) == id_;
    (void)files_.close(fd);
    return same;
}

void DataChannel::keep_open() {
    if (fd_ < 0) {
        return;
    }
    // Only a file that took every write whole is kept: after any failure it is opened afresh.
    if (whole_path_ != path_ || whole_id_ != id_) {
        close();
        return;
    }
    tell_sync_worker();
    kept_ = true;
}

void DataChannel::tell_sync_worker() {
    if (!took_records_ || sync_ == nullptr) {
        return;
    }
    if (!shared_) {
        // From now on the descriptor is closed by whichever of the channel and the worker lets
        // it go last.
        shared_ = SyncWorker::share_descriptor(files_, fd_);
    }
    sync_->took_records(path_, id_, made_, shared_);
    took_records_ = false;
    made_ = false;
}

void DataChannel::note_whole() {
    if (fd_ >= 0) {
        whole_path_ = path_;
        whole_id_ = id_;
        whole_size_ = size_;
    }
}

int DataChannel::length(std::int64_t& bytes) {
    if (fd_ < 0) {
        return EBADF;
    }
    struct stat info {};
    if (files_.fstat(fd_, &info) != 0) {
        return errno;
    }
    bytes = info.st_size;
    return 0;
}

int DataChannel::tail(std::size_t count, std::string& bytes) {
    std::int64_t size = 0;
    if (const int failure = length(size); failure != 0) {
        return failure;
    }
    const auto n = static_cast<std::size_t>(std::min(size, static_cast<std::int64_t>(count)));
    const auto from = static_cast<off_t>(size) - static_cast<off_t>(n);
    bytes.assign(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r =
            files_.pread(fd_, bytes.data() + got, n - got, from + static_cast<off_t>(got));
        if (r > 0) {
            got += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            bytes.resize(got);
            return r == 0 ? 0 : errno;  // shorter than fstat said: what there is
        }
    }
    return 0;
}

int DataChannel::write_line(std::string_view text) {
    line_.assign(text);
    line_ += "\r\n";
    const int failure = write_bytes(line_);
    clear_text(line_);  // a long record's room is not kept for the short ones that follow
    return failure;
}

int DataChannel::write_bytes(std::string_view bytes) {
    if (fd_ < 0) {
        return EBADF;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = files_.write(fd_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const int failure = (n == 0) ? ENOSPC : errno;
        forget_whole();
        if (written > 0) {
            // Take back the part of the line that did get out.
            struct stat info {};
            if (files_.fstat(fd_, &info) == 0) {
                files_.ftruncate(fd_, info.st_size - static_cast<off_t>(written));
            }
        }
        return failure;
    }
    size_ += static_cast<off_t>(bytes.size());
    if (!whole_path_.empty() && id_ == whole_id_) {
        whole_size_ = size_;
    }
    took_records_ = took_records_ || !bytes.empty();
    return 0;
}

int DataChannel::close() {
    if (fd_ < 0) {
        return 0;
    }
    // Every write the worker is told of has returned.
    tell_sync_worker();
    const int fd = fd_;
    fd_ = -1;
    kept_ = false;
    took_records_ = false;
    made_ = false;
    if (shared_) {
        shared_.reset();  // closed here, or by the worker once it has synced through it
        return 0;
    }
    return files_.close(fd) == 0 ? 0 : errno;
}

int DataChannel::remove(const std::string& path) {
    if (kept_ && path == path_) {
        close();
    }
    if (path == whole_path_) {
        forget_whole();
    }
    return files_.unlink(path.c_str()) == 0 ? 0 : errno;
}

void DataChannel::sync_now() {
    if (sync_ != nullptr) {
        sync_->sync_now();
    }
}

void DataChannel::finish_syncing() {
    if (sync_ != nullptr) {
        sync_->finish();
    }
}

}  // namespace sorvanta
