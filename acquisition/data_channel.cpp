#include "acquisition/data_channel.h"

#include "acquisition/text_room.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace sorvanta {

namespace {
constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
// A data file is a regular file named in its directory: a symbolic link is not followed (out of
// the directory, its records would land in whatever file it names), and opening never waits (a
// FIFO without a reader would hold the program for good).
constexpr int kDataFileFlags = O_NOFOLLOW | O_NONBLOCK;
}  // namespace

DataChannel::DataChannel(FileSystem& files) : files_(files) {}

DataChannel::~DataChannel() {
    close();
}

int DataChannel::open_with(const std::string& path, int flags, Check check) {
    if (fd_ >= 0) {
        return EBUSY;
    }
    const int fd = files_.open(path.c_str(), flags | kDataFileFlags, kNewFileMode);
    if (fd < 0) {
        return errno;
    }
    if (check == Check::kRegularFile) {
        struct stat info {};
        int failure = 0;
        if (files_.fstat(fd, &info) != 0) {
            failure = errno;
        } else if (S_ISDIR(info.st_mode)) {
            failure = EISDIR;
        } else if (!S_ISREG(info.st_mode)) {
            // Anything else named like the data file (a FIFO, a device, a socket) is no data
            // file: ENXIO is what the system itself answers for a FIFO nobody reads.
            failure = ENXIO;
        }
        if (failure != 0) {
            files_.close(fd);
            return failure;
        }
    }
    fd_ = fd;
    return 0;
}

int DataChannel::open_for_reading(const std::string& path) {
    return open_with(path, O_RDONLY, Check::kRegularFile);
}

int DataChannel::open_for_writing(const std::string& path) {
    return open_with(path, O_WRONLY | O_CREAT, Check::kRegularFile);
}

int DataChannel::open_for_append(const std::string& path) {
    return open_with(path, O_WRONLY | O_CREAT | O_APPEND, Check::kRegularFile);
}

int DataChannel::open_existing_for_append(const std::string& path) {
    // Only for the file found whole and regular when it was last opened the whole way.
    return open_with(path, O_WRONLY | O_APPEND, Check::kNone);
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
        whole_.clear();
        if (written > 0) {
            // Take back the part of the line that did get out.
            struct stat info {};
            if (files_.fstat(fd_, &info) == 0) {
                files_.ftruncate(fd_, info.st_size - static_cast<off_t>(written));
            }
        }
        return failure;
    }
    return 0;
}

int DataChannel::close() {
    if (fd_ < 0) {
        return 0;
    }
    const int fd = fd_;
    fd_ = -1;
    return files_.close(fd) == 0 ? 0 : errno;
}

int DataChannel::remove(const std::string& path) {
    if (path == whole_) {
        whole_.clear();
    }
    return files_.unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace sorvanta
