// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/regular_file.h"

#include <fcntl.h>

#include <cerrno>

namespace sorvanta {

// Owns descriptors and opens paths that must be regular files. The opening hands its descriptor to
// an owner before checking it, and a rejected file is closed before returning. Assignment closes
// the old descriptor first and ignores self-assignment.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        static_cast<void>(close());
        files_ = other.files_;
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::close() {
    if (fd_ < 0) {
        return 0;
    }
    // Released before closing, so a failed close is not repeated by the destructor.
    const int fd = release();
    return files_->close(fd) == 0 ? 0 : errno;
}

RegularFile open_regular_file(FileSystem& files, const std::string& path, int flags, mode_t mode,
                              int not_regular) {
    RegularFile file;
    const int fd = files.open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    file.fd = FileDescriptor(files, fd);
    if (files.fstat(fd, &file.info) != 0) {
        file.error = errno;
    } else if (S_ISDIR(file.info.st_mode)) {
        file.error = EISDIR;
    } else if (!S_ISREG(file.info.st_mode)) {
        file.error = not_regular;
    } else if ((flags & O_NONBLOCK) == 0) {
        // Clears O_NONBLOCK unless the caller asked for it; the other status flags stay.
        const int status = files.fcntl(fd, F_GETFL, 0);
        if (status < 0 || files.fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            file.error = errno;
        }
    }
    if (file.error != 0) {
        static_cast<void>(file.fd.close());
    }
    return file;
}

}  // namespace sorvanta
