#pragma once

#include <functional>
#include <string>

#include "acquisition/file_system.h"

namespace sorvanta::test {

// The real file system, with failures a test switches on: what cannot be made real here (a full
// disk; a permission refused to root, who may open anything).
class FaultyFileSystem : public FileSystem {
  public:
    // Opens of paths for which this answers non-zero fail with that errno. It is given the path
    // and the open flags.
    std::function<int(const std::string& path, int flags)> refuse_open;
    // Writes fail with ENOSPC while this is true.
    bool disk_full = false;
    // When set, a write gets out only this many bytes before the disk is full.
    long bytes_before_full = -1;
    // Taking back part of a line fails (EIO) while this is true.
    bool truncate_fails = false;

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override;
    int fstat(int fd, struct stat* info) override;
    int ftruncate(int fd, off_t length) override;
    int close(int fd) override;
    int unlink(const char* path) override;

    int opens = 0;
    int writes = 0;
};

}  // namespace sorvanta::test
