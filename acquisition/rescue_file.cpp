// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/rescue_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/digits.h"
#include "core/regular_file.h"
#include "core/texts.h"

namespace sorvanta {

namespace {

constexpr mode_t kDirectoryMode = 0700;  // the records are the user's alone
constexpr mode_t kFileMode = 0600;
// Names tried for one moment before giving up: far more ends than a second can hold.
constexpr int kCopies = 100;
// Records go out in chunks of about this size: one write per record would take seconds for the
// millions of short records the kept records can hold, while nothing fails.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

std::string absolute(const char* value) {
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

std::string reason(const std::string& path, int failure) {
    return path + ": " + std::generic_category().message(failure);
}

std::string without_trailing_slashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

std::string parent_of(const std::string& dir) {
    const auto slash = dir.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : dir.substr(0, slash);
}

// Makes the directory and any missing parents, noting in `made` each one this made, outermost
// first. 0, or the errno of the first that could not be made.
int make_directories(std::string dir, std::vector<std::string>& made) {
    dir = without_trailing_slashes(std::move(dir));
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    if (const auto slash = dir.find_last_of('/'); slash != std::string::npos && slash > 0) {
        if (const int failure = make_directories(dir.substr(0, slash), made); failure != 0) {
            return failure;
        }
    }
    if (::mkdir(dir.c_str(), kDirectoryMode) != 0) {
        return errno == EEXIST ? 0 : errno;
    }
    made.push_back(std::move(dir));
    return 0;
}

// Puts a directory's entries on the disk. 0 or errno.
int sync_directory(FileSystem& files, const std::string& dir) {
    const int fd = files.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return errno;
    }
    const int failure = files.fsync(fd) == 0 ? 0 : errno;
    (void)files.close(fd);
    return failure;
}

// All of `bytes`, however many writes it takes. 0 or errno; `written` says how many got out.
int write_all(FileSystem& files, int fd, std::string_view bytes, std::size_t& written) {
    written = 0;
    while (!bytes.empty()) {
        const ssize_t n = files.write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n == 0 ? ENOSPC : errno;
        }
    }
    return 0;
}

// Every record lost, with why: none is known to be on the disk.
RescueOutcome unsynced(RescueOutcome outcome, const KeptRecords& records, int failure,
                       std::string why) {
    outcome.rescued = 0;
    outcome.lost = records.size();
    outcome.path.clear();
    outcome.failure = failure;
    outcome.why = std::move(why);
    return outcome;
}

}  // namespace

std::string rescue_directory(const char* xdg_data_home, const char* home) {
    std::string data = absolute(xdg_data_home);
    if (data.empty()) {
        const std::string home_dir = absolute(home);
        if (home_dir.empty()) {
            return {};
        }
        data = home_dir + "/.local/share";
    }
    return data + "/sorvanta";
}

std::string user_rescue_directory() {
    return rescue_directory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string rescue_file_name(const LocalTime& t, int copy) {
    std::string name = "kept-";
    append_digits(name, t.year, 4);
    append_digits(name, t.month, 2);
    append_digits(name, t.day, 2);
    name += '_';
    append_digits(name, t.hour, 2);
    append_digits(name, t.minute, 2);
    append_digits(name, t.second, 2);
    if (copy > 1) {
        name += '-';
        append_digits(name, static_cast<unsigned>(copy), 1);
    }
    name += ".txt";
    return name;
}

RescueOutcome rescue_records(const std::string& directory, const KeptRecords& records,
                             const LocalTime& time, FileSystem& files) {
    RescueOutcome outcome;
    outcome.lost = records.size();
    if (records.empty()) {
        return outcome;
    }
    if (directory.empty()) {
        outcome.failure = ENOENT;
        outcome.why = "no directory for them: neither XDG_DATA_HOME nor HOME names one";
        return outcome;
    }
    std::vector<std::string> made;
    if (const int failure = make_directories(directory, made); failure != 0) {
        outcome.failure = failure;
        outcome.why = reason(directory, failure);
        return outcome;
    }

    // O_EXCL makes the file here and now: whatever stands at the name already (an earlier
    // rescue, a link planted to send the records elsewhere, a FIFO) is left alone.
    std::string path;
    RegularFile opened;
    for (int copy = 1; copy <= kCopies; ++copy) {
        path = directory + "/" + rescue_file_name(time, copy);
        opened = open_regular_file(files, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kFileMode,
                                   ENXIO);
        if (opened.error != EEXIST) {
            break;
        }
    }
    if (opened.error != 0) {
        outcome.failure = opened.error;
        outcome.why = reason(path, outcome.failure);
        return outcome;
    }
    const int fd = opened.fd.release();

    // Records go out a chunk at a time; a chunk that does not get out whole (the disk fills up)
    // is cut back to its last whole record and the rest go one by one, so the file takes every
    // record that fits, in order, and never a part of one.
    std::string chunk;
    std::vector<std::size_t> ends;  // where each record of the chunk ends in it
    off_t whole_bytes = 0;          // the file's length up to the last record that got out whole
    auto flush = [&] {
        std::size_t written = 0;
        outcome.failure = write_all(files, fd, chunk, written);
        std::size_t whole = 0;  // records of the chunk that got out whole
        std::size_t from = 0;   // where the first of the others begins
        while (whole < ends.size() && ends[whole] <= written) {
            from = ends[whole];
            ++whole;
        }
        whole_bytes += static_cast<off_t>(from);
        outcome.rescued += whole;
        if (outcome.failure != 0) {
            (void)files.ftruncate(fd, whole_bytes);  // no record cut short at the end
            for (; whole < ends.size(); ++whole) {
                const std::string_view one(chunk.data() + from, ends[whole] - from);
                std::size_t got = 0;
                if (const int failure = write_all(files, fd, one, got); failure != 0) {
                    outcome.failure = failure;
                    (void)files.ftruncate(fd, whole_bytes);
                    break;
                }
                outcome.failure = 0;
                whole_bytes += static_cast<off_t>(one.size());
                ++outcome.rescued;
                from = ends[whole];
            }
        }
        chunk.clear();
        ends.clear();
    };
    records.for_each([&](std::string_view record) {
        if (outcome.failure != 0) {
            return;
        }
        chunk += record;
        chunk += "\r\n";
        ends.push_back(chunk.size());
        if (chunk.size() >= kChunkBytes) {
            flush();
        }
    });
    if (outcome.failure == 0 && !chunk.empty()) {
        flush();
    }
    if (outcome.failure != 0) {
        outcome.why = reason(path, outcome.failure);
    }
    if (outcome.rescued == 0) {
        (void)files.close(fd);
        (void)files.unlink(path.c_str());
        return outcome;
    }

    // The line that names the file is the last word on these records: the records reach the
    // disk, and so do the file's name and those of the directories made for it, before it is
    // printed, or a power cut could leave it naming an empty file or none. Records whose file
    // is not known to be on the disk are not counted rescued; the file is left, as it may hold
    // them all the same.
    if (files.fdatasync(fd) != 0) {
        const int failure = errno;
        (void)files.close(fd);
        return unsynced(outcome, records, failure,
                        path + " may hold them but could not be put on the disk: " +
                            std::generic_category().message(failure));
    }
    (void)files.close(fd);
    std::vector<std::string> entries{without_trailing_slashes(directory)};
    for (auto dir = made.rbegin(); dir != made.rend(); ++dir) {
        entries.push_back(parent_of(*dir));
    }
    for (const std::string& dir : entries) {
        if (const int failure = sync_directory(files, dir); failure != 0) {
            return unsynced(outcome, records, failure,
                            path + " may hold them but its name could not be put on the disk: " +
                                reason(dir, failure));
        }
    }
    outcome.path = path;
    outcome.lost = records.size() - outcome.rescued;
    return outcome;
}

std::string rescue_report(const RescueOutcome& outcome) {
    if (outcome.lost == 0) {
        return outcome.rescued == 0 ? std::string()
                                    : text::kept_records_rescued(outcome.rescued, outcome.path);
    }
    if (outcome.rescued == 0) {
        return text::kept_records_lost(outcome.lost, outcome.why);
    }
    return text::kept_records_partly_rescued(outcome.rescued, outcome.path, outcome.lost,
                                             outcome.why);
}

void write_standard_error(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace sorvanta
