#include "tests/support/faulty_file_system.h"

#include <algorithm>
#include <cerrno>

namespace sorvanta::test {

int FaultyFileSystem::open(const char* path, int flags, mode_t mode) {
    ++opens;
    if (refuse_open) {
        if (const int failure = refuse_open(path, flags); failure != 0) {
            errno = failure;
            return -1;
        }
    }
    return posix_file_system().open(path, flags, mode);
}

ssize_t FaultyFileSystem::write(int fd, const void* data, std::size_t size) {
    ++writes;
    if (disk_full) {
        errno = ENOSPC;
        return -1;
    }
    if (bytes_before_full >= 0) {
        if (bytes_before_full == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t part = std::min(size, static_cast<std::size_t>(bytes_before_full));
        const ssize_t n = posix_file_system().write(fd, data, part);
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

}  // namespace sorvanta::test
