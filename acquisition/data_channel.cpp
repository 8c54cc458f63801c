#include "data_channel.h"

#include <fcntl.h>

#include <cerrno>

namespace sorvanta {

namespace {
constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
}  // namespace

DataChannel::DataChannel(FileSystem& files) : files_(files) {}

DataChannel::~DataChannel() {
    close();
}

int DataChannel::open_with(const std::string& path, int flags) {
    if (fd_ >= 0) {
        return EBUSY;
    }
    const int fd = files_.open(path.c_str(), flags, kNewFileMode);
    if (fd < 0) {
        return errno;
    }
    fd_ = fd;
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

int DataChannel::write_line(std::string_view text) {
    if (fd_ < 0) {
        return EBADF;
    }
    line_.assign(text);
    line_ += "\r\n";
    std::size_t written = 0;
    while (written < line_.size()) {
        const ssize_t n = files_.write(fd_, line_.data() + written, line_.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const int failure = (n == 0) ? ENOSPC : errno;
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
    return files_.unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace sorvanta
