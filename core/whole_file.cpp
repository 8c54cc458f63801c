// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/regular_file.h"

namespace sorvanta {

namespace {

// Names tried beside the file before giving up: far more than ever stand there.
constexpr int kNameTries = 100;

// A name beside path that no file has yet: path, '.' and six letters or digits.
std::string temporary_name(const std::string& path) {
    constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        auto mix = static_cast<unsigned long long>(
                       std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<unsigned long long>(::getpid()) << 32);
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mix >> 56);
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
        }
    }
    std::string name = path + '.';
    for (const unsigned char byte : random) {
        name += kLetters[byte % kLetters.size()];
    }
    return name;
}

std::string directory_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Puts a directory's entries on the disk. 0 or errno.
int sync_directory(FileSystem& files, const std::string& dir) {
    const int fd = files.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    const FileDescriptor held(files, fd);
    return files.fsync(fd) == 0 ? 0 : errno;
}

// All of bytes, however many writes it takes. 0 or errno.
int write_all(FileSystem& files, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = files.write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n == 0 ? ENOSPC : errno;
        }
    }
    return 0;
}

}  // namespace

std::string write_target(const std::string& path) {
    std::filesystem::path at = path;
    for (int links = 0; links < 127; ++links) {
        struct stat info {};
        std::error_code failed;
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return at.string();
        }
        const std::filesystem::path target = std::filesystem::read_symlink(at, failed);
        if (failed) {
            return at.string();
        }
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    }
    return path;
}

int write_whole_file(FileSystem& files, const std::string& path, const WholeFileContent& content,
                     int not_regular, mode_t new_mode) {
    if (path.empty()) {
        return ENOENT;
    }
    const std::string target = write_target(path);
    // What stands there is looked at without opening it for reading or writing (O_PATH): no
    // device's driver is woken, nothing waits, and a file that may be written but not read is
    // still replaced.
    std::optional<mode_t> kept;
    {
        const RegularFile existing =
            open_regular_file(files, target, O_PATH | O_NONBLOCK, 0, not_regular);
        if (existing.error == 0) {
            if (::access(target.c_str(), W_OK) != 0) {
                return errno;  // a file made read-only is left as it is
            }
            kept = existing.info.st_mode & 0777;
        } else if (existing.error != ENOENT) {
            return existing.error;
        }
    }

    std::string temporary;
    RegularFile made;
    for (int tries = 0; tries < kNameTries; ++tries) {
        temporary = temporary_name(target);
        made = open_regular_file(files, temporary, O_WRONLY | O_CREAT | O_EXCL,
                                 kept ? 0600 : new_mode, not_regular);
        if (made.error != EEXIST) {
            break;
        }
    }
    if (made.error != 0) {
        return made.error;
    }
    const int fd = made.fd.get();
    int failure = 0;
    content([&](std::string_view bytes) {
        if (failure == 0) {
            failure = write_all(files, fd, bytes);
        }
        return failure == 0;
    });
    // A new file's owner may always read and write it, whatever the umask took away.
    const mode_t mode = kept ? *kept : (made.info.st_mode & 0777) | S_IRUSR | S_IWUSR;
    if (failure == 0 && mode != (made.info.st_mode & 0777) && files.fchmod(fd, mode) != 0) {
        failure = errno;
    }
    if (failure == 0 && files.fdatasync(fd) != 0) {
        failure = errno;
    }
    if (const int closed = made.fd.close(); failure == 0) {
        failure = closed;
    }
    if (failure == 0 && files.rename(temporary.c_str(), target.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        static_cast<void>(files.unlink(temporary.c_str()));
        return failure;
    }
    return sync_directory(files, directory_of(target));
}

int write_whole_file(FileSystem& files, const std::string& path, std::string_view bytes,
                     int not_regular, mode_t new_mode) {
    return write_whole_file(
        files, path, [bytes](const WholeFileSink& write) { write(bytes); }, not_regular, new_mode);
}

}  // namespace sorvanta
