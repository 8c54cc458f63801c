// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/position_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "core/regular_file.h"
#include "core/whole_file.h"
#include "mqtt/publish_texts.h"

namespace sorvanta {

namespace {

// What stands at a state file's name and is not a regular file (a FIFO, a device) is neither
// read, nor waited on, nor written over.
constexpr int kNotAStateFile = EINVAL;

// 64-bit FNV-1a: a name that stays the same from run to run and machine to machine.
std::uint64_t name_hash(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
    // Taking the running hash as a parameter lets calls be chained: hashing "b" from the hash of
    // "a" equals hashing "ab". The cast keeps bytes above 0x7F from being sign-extended where char
    // is signed.
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// A value on one line: "%", CR and LF as %25, %0D and %0A.
std::string escaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // The escape sign must be escaped itself, or a name that really contains "%0A" would come
        // back with a line feed in it.
        if (c == '%') {
            out += "%25";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses escaped(), and refuses the whole value at a "%" not followed by one of its three codes.
std::optional<std::string> unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // i + 1 is at most value.size(), so substr cannot throw; a "%" at the very end gives an
        // empty code and is refused.
        const std::string_view code = value.substr(i + 1, 2);
        if (code == "25") {
            out += '%';
        } else if (code == "0D") {
            out += '\r';
        } else if (code == "0A") {
            out += '\n';
        } else {
            return std::nullopt;
        }
        i += 2;
    }
    return out;
}

// Makes the directory that holds path, with missing parents, and returns 0 or an errno. It tries
// the deepest directory first and climbs only on ENOENT, so the usual case costs one mkdir.
int make_directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A bare name or a file directly under the root has no directory to make; this also ends the
    // recursion.
    if (slash == std::string::npos || slash == 0) {
        return 0;
    }
    const std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) {
        return 0;
    }
    if (errno != ENOENT) {
        return errno;
    }
    if (const int failure = make_directory_of(directory); failure != 0) {
        return failure;
    }
    // The parents exist now, so this repeats the first attempt; EEXIST here means another program
    // made the directory in between.
    return ::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

std::optional<std::string> read_whole(const std::string& path, int& failure) {
    const RegularFile file =
        open_regular_file(posix_file_system(), path, O_RDONLY | O_NOFOLLOW, 0, kNotAStateFile);
    if (file.error != 0) {
        failure = file.error;
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The size is tested before appending, so an oversized file yields at most 1 MiB plus one
        // chunk.
        if (got <= 0 || text.size() > std::size_t{1024} * 1024) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    failure = 0;
    return text;
}

}  // namespace

std::string position_directory(const char* xdg_state_home, const char* home) {
    // A relative XDG directory is to be ignored, as the base directory rules say.
    if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
        return std::string(xdg_state_home) + "/sorvanta";
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/sorvanta";
    }
    return {};
}

std::string position_file_path(const std::string& directory, std::string_view settings_file,
                               std::string_view port) {
    // Hashes the settings file, a zero byte, then the port. The zero byte keeps "ab" with "c"
    // apart from "a" with "bc"; its length is given because a plain "\0" would make an empty view.
    const std::uint64_t hash =
        name_hash(port, name_hash(std::string_view("\0", 1), name_hash(settings_file)));
    // The name takes 5 + 16 + 9 = 30 characters and a terminating zero.
    char name[40];
    std::snprintf(name, sizeof name, "mqtt-%016llx.position",
                  static_cast<unsigned long long>(hash));
    return directory + "/" + name;
}

std::string position_text(const PublishPosition& position) {
    return "directory=" + escaped(position.directory) + "\nfile=" + escaped(position.at.file) +
           "\noffset=" + std::to_string(position.at.offset) + "\n";
}

std::optional<PublishPosition> parse_position(std::string_view text) {
    PublishPosition position;
    bool directory = false;
    bool file = false;
    bool offset = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a line feed is still taken, and text becomes empty, which ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Splits at the first "=", so a directory with "=" in its name comes back whole.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (name == "offset") {
            const auto [stop, error] =
                std::from_chars(value.data(), value.data() + value.size(), position.at.offset);
            // The number must fill the value: "12x" stops at the x, and the position is refused
            // below.
            offset = error == std::errc{} && stop == value.data() + value.size();
            continue;
        }
        std::optional<std::string> unescaped_value = unescaped(value);
        if (!unescaped_value) {
            return std::nullopt;
        }
        if (name == "directory") {
            position.directory = std::move(*unescaped_value);
            directory = true;
        } else if (name == "file") {
            position.at.file = std::move(*unescaped_value);
            file = true;
        }
    }
    // All three names must have been seen. An empty file name is accepted; any other must look
    // like a data file's.
    if (!directory || !file || !offset ||
        (!position.at.file.empty() && !is_data_file_name(position.at.file))) {
        return std::nullopt;
    }
    return position;
}

// The order matters: the directory must exist before the lock file can be made, and the position
// is read only under the lock, when no other store can be writing it. The writing thread starts
// last, once nothing more can fail.
PositionStore::Opened PositionStore::open(const std::string& path) {
    Opened opened;
    if (const int failure = make_directory_of(path); failure != 0) {
        opened.failure = text::position_unusable(path, failure);
        return opened;
    }
    // The lock needs a file of its own: each write renames a new file over the position file, and
    // a lock on the old one would go with it.
    const std::string lock_path = path + ".lock";
    RegularFile lock = open_regular_file(posix_file_system(), lock_path,
                                         O_RDWR | O_CREAT | O_NOFOLLOW, 0600, kNotAStateFile);
    if (lock.error != 0) {
        opened.failure = text::position_unusable(lock_path, lock.error);
        return opened;
    }
    // From here the descriptor is closed by hand on each failing return, or handed to the store,
    // whose destructor closes it.
    const int lock_fd = lock.fd.release();
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        const int failure = errno;
        ::close(lock_fd);
        opened.failure = failure == EWOULDBLOCK ? text::position_busy(path)
                                                : text::position_unusable(lock_path, failure);
        return opened;
    }
    int failure = 0;
    if (const std::optional<std::string> text = read_whole(path, failure)) {
        // A text that does not parse leaves kept empty and the store still opens, as it does when
        // there is no file yet (ENOENT).
        opened.kept = parse_position(*text);
    } else if (failure != ENOENT) {
        ::close(lock_fd);
        opened.failure = text::position_unusable(path, failure);
        return opened;
    }
    // The constructor is private, so std::make_unique could not call it.
    opened.store.reset(new PositionStore(path, lock_fd));
    return opened;
}

// thread_ is the last member declared, so the mutex, conditions and counters that work() uses at
// once are already built. Keep it last.
PositionStore::PositionStore(std::string path, int lock_fd)
    : path_(std::move(path)), lock_fd_(lock_fd), thread_([this] { work(); }) {}

// Flushes, stops and joins the thread, and only then closes the lock's descriptor, so no other
// program can take over while a write is under way.
PositionStore::~PositionStore() {
    flush();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    ::close(lock_fd_);
}

// Replaces a position not yet written, so intermediate ones may never reach the disk. It does not
// wait for the disk.
void PositionStore::keep(const PublishPosition& position) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = position;
        ++kept_count_;
    }
    wake_.notify_all();
}

// Waits for the count as it stood on entry: with 5 kept and 3 written it returns at 5, even if a
// sixth arrives meanwhile. A failed write counts as well, so failure() tells how it went.
void PositionStore::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = kept_count_;
    if (written_count_ >= target) {
        return;
    }
    flush_asked_ = true;
    wake_.notify_all();
    written_.wait(lock, [&] { return written_count_ >= target; });
}

int PositionStore::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void PositionStore::work() {
    using SteadyClock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    // Set one interval back so that the first position is written without delay.
    SteadyClock::time_point last_write = SteadyClock::now() - kInterval;
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || pending_.has_value(); });
        // The wait ended without a position, so the store is stopping; one still pending would be
        // written first.
        if (!pending_) {
            return;
        }
        // At most once a second, unless someone waits for it.
        wake_.wait_until(lock, last_write + kInterval, [&] { return stopping_ || flush_asked_; });
        // Position and count are copied under the same lock, so count covers exactly this position
        // and those it replaced. One kept during the write sets pending_ again and is taken in the
        // next round.
        const PublishPosition position = *pending_;
        const std::uint64_t count = kept_count_;
        pending_.reset();
        flush_asked_ = false;
        // The disk is written without the lock, so keep() is not held up by a slow sync.
        lock.unlock();
        last_write = SteadyClock::now();
        const int failure = write(position);
        lock.lock();
        failure_ = failure;
        written_count_ = count;
        written_.notify_all();
    }
}

int PositionStore::write(const PublishPosition& position) const {
    return write_whole_file(posix_file_system(), path_, position_text(position), kNotAStateFile,
                            0600);
}

}  // namespace sorvanta
