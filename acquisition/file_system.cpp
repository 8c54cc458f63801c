/*
 * Forwards each file operation to the POSIX call of the same name, so results and errno reach the
 * caller unchanged, through one shared object that holds no data.
 */
#include "acquisition/file_system.h"

#include <fcntl.h>
#include <unistd.h>

namespace sorvanta {

namespace {

class PosixFileSystem final : public FileSystem {
  public:
    int open(const char* path, int flags, mode_t mode) override {
        // O_CLOEXEC joins whatever flags the caller passes, so a program started by exec does not
        // inherit the descriptor.
        return ::open(path, flags | O_CLOEXEC, mode);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return ::write(fd, data, size);
    }
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
        return ::pread(fd, data, size, offset);
    }
    int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
    int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
    int close(int fd) override { return ::close(fd); }
    int unlink(const char* path) override { return ::unlink(path); }
};

}  // namespace

FileSystem& posix_file_system() {
    static PosixFileSystem system;
    return system;
}

}  // namespace sorvanta
