// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

namespace sorvanta {

namespace {

// Passes each operation straight to its system call and hands back the result and errno untouched,
// so a short write or an interrupted call is the caller's to handle. Two methods do more: open
// adds a flag, and fstat is built on statx. The object holds no data, so the one instance that
// posix_file_system() gives out can serve several threads.
class PosixFileSystem final : public FileSystem {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        // O_CLOEXEC is added whatever the caller asks, so a program started by exec does not
        // inherit the descriptor.
        return ::open(path, flags | O_CLOEXEC, mode);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return ::write(fd, data, size);
    }
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
        return ::pread(fd, data, size, offset);
    }
    int fstat(int fd, struct stat* info) override {
        // Without the times: once they have been asked for, the kernel stamps the next write
        // to the file with fine-grained times, which costs an inode update for every record.
        struct statx x {};
        // AT_EMPTY_PATH makes the call look at fd itself. The mask names just the fields copied
        // below.
        if (::statx(fd, "", AT_EMPTY_PATH,
                    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE, &x) != 0) {
            // A failure returns before info is touched, with errno as statx left it.
            return -1;
        }
        *info = {};
        info->st_mode = x.stx_mode;
        info->st_nlink = x.stx_nlink;
        // statx reports the device in two halves; joined into one dev_t, it can be compared
        // through FileId.
        info->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
        info->st_ino = x.stx_ino;
        info->st_size = static_cast<off_t>(x.stx_size);
        return 0;
    }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int close(int fd) override { return ::close(fd); }
    int unlink(const char* path) override { return ::unlink(path); }
    int fdatasync(int fd) override { return ::fdatasync(fd); }
    int fsync(int fd) override { return ::fsync(fd); }
    int fcntl(int fd, int command, int argument) override { return ::fcntl(fd, command, argument); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int rename(const char* from, const char* to) override { return ::rename(from, to); }
};

}  // namespace

FileSystem& posix_file_system() {
    // Made on the first call, which the language keeps to one thread, and kept until the program
    // ends.
    static PosixFileSystem system;
    return system;
}

}  // namespace sorvanta
