// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace sorvanta {

// The few system calls the data files and the files written whole use. A seam: tests stand in a
// file system that answers "no space" or "no permission" for a while, or that notes what reached
// the disk. Each call returns what the system call returns and leaves the failure in errno. Called
// from the acquisition loop's thread and from the sync worker's.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset) = 0;
    // Fills in st_mode, st_nlink, st_dev, st_ino and st_size; nothing else is asked of it.
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int close(int fd) = 0;
    virtual int unlink(const char* path) = 0;
    // Puts a file's data on the disk; fsync also its metadata (for a directory: its entries).
    virtual int fdatasync(int fd) = 0;
    virtual int fsync(int fd) = 0;
    // F_GETFL and F_SETFL: a descriptor's status flags (O_NONBLOCK, O_APPEND).
    virtual int fcntl(int fd, int command, int argument) = 0;
    // A file written whole: its mode set, then put in the place of the one it replaces.
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int rename(const char* from, const char* to) = 0;
};

// Which file an open descriptor reaches, as fstat tells: another file at the same name (one
// swapped in, or made again) is another file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;

    [[nodiscard]] static FileId of(const struct stat& info) { return {info.st_dev, info.st_ino}; }
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The real system calls.
FileSystem& posix_file_system();

}  // namespace sorvanta
