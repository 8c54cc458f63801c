#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace sorvanta {

// The few system calls the data files use. A seam: tests stand in a file system that answers
// "no space" or "no permission" for a while. Each call returns what the system call returns
// and leaves the failure in errno.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset) = 0;
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int close(int fd) = 0;
    virtual int unlink(const char* path) = 0;
};

// The real system calls.
FileSystem& posix_file_system();

}  // namespace sorvanta
