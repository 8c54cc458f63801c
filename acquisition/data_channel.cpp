// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/data_channel.h"

#include "acquisition/sync_worker.h"
#include "core/regular_file.h"
#include "core/text_room.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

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
    if (fd_.is_open()) {
        return EBUSY;
    }
    RegularFile file =
        open_regular_file(files_, path, flags | kDataFileFlags, kNewFileMode, kNotADataFile);
    if (file.error != 0) {
        forget_whole();  // whatever stands at the name now, it is looked at again
        return file.error;
    }
    fd_ = std::move(file.fd);
    path_ = path;
    id_ = FileId::of(file.info);
    size_ = file.info.st_size;
    took_records_ = false;
    made_ = false;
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

bool DataChannel::reopen_whole(const std::string& path) {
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

void DataChannel::note_whole() {
    if (fd_.is_open()) {
        whole_path_ = path_;
        whole_id_ = id_;
        whole_size_ = size_;
    }
}

int DataChannel::length(std::int64_t& bytes) {
    if (!fd_.is_open()) {
        return EBADF;
    }
    struct stat info {};
    if (files_.fstat(fd_.get(), &info) != 0) {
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
            files_.pread(fd_.get(), bytes.data() + got, n - got, from + static_cast<off_t>(got));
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
    if (!fd_.is_open()) {
        return EBADF;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = files_.write(fd_.get(), bytes.data() + written, bytes.size() - written);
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
            if (files_.fstat(fd_.get(), &info) == 0) {
                files_.ftruncate(fd_.get(), info.st_size - static_cast<off_t>(written));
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
    if (!fd_.is_open()) {
        return 0;
    }
    const int failure = fd_.close();
    // After the close, so every write the worker is told of has returned.
    if (took_records_ && sync_ != nullptr) {
        sync_->took_records(path_, id_, made_);
    }
    took_records_ = false;
    made_ = false;
    return failure;
}

int DataChannel::remove(const std::string& path) {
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
