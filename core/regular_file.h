// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "core/file_system.h"

// Opening a file that must be a regular file, the one way the data files, the trend's reading
// of them and the settings file do it.
namespace sorvanta {

// An open descriptor of a file system, closed through it when the owner lets it go.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    FileDescriptor(FileSystem& files, int fd) : files_(&files), fd_(fd) {}
    ~FileDescriptor() { static_cast<void>(close()); }
    FileDescriptor(FileDescriptor&& other) noexcept : files_(other.files_), fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    // The descriptor, no longer owned: the caller closes it.
    [[nodiscard]] int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes it now: 0, or the errno of close(2). Closing a closed one does nothing.
    int close();

  private:
    FileSystem* files_ = nullptr;
    int fd_ = -1;
};

// A file open_regular_file() opened, with what fstat told of it then, or why there is none.
struct RegularFile {
    FileDescriptor fd;
    struct stat info {};  // st_mode, st_dev, st_ino and st_size
    int error = 0;        // 0, or the errno
};

// Opens path with flags and mode (for O_CREAT) and keeps it only when it is a regular file:
// a directory fails with EISDIR, and anything else (a FIFO, a device, a socket) with
// not_regular, the number the caller tells for it. The descriptor is closed on exec. The
// opening never waits: it is made with O_NONBLOCK, so a FIFO without its other end cannot hold
// it, and O_NONBLOCK is cleared once the file is known to be regular. A failing open(2),
// fstat(2) or fcntl(2) gives its errno (ENOENT: nothing at path).
[[nodiscard]] RegularFile open_regular_file(FileSystem& files, const std::string& path, int flags,
                                            mode_t mode, int not_regular);

}  // namespace sorvanta
