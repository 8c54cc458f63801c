// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty/pty_instrument.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace sorvanta {

namespace {

// Plays the device end of a serial line by holding both ends of one pseudo-terminal: bytes written
// to the master become input on the slave, and what a program writes to the slave is read from the
// master. Construction opens both ends, make_alias can then publish the slave under a chosen path,
// and hang_up ends the line, after which writes send nothing and reads return nothing. Both
// descriptors are non-blocking, so the timed calls move what they can, then poll the master until
// a fixed deadline.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Fractions are cut off, so 0.9 ms left counts as 0 and the callers stop. A passed deadline gives
// 0 too, since poll would take a negative timeout as a wait without end.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

PtyInstrument::PtyInstrument() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        fail("posix_openpt");
    }
    std::array<char, PATH_MAX> name{};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name.data(), name.size()) != 0) {
        // A constructor that throws gets no destructor call, so the master is closed by hand;
        // errno is kept across close because fail builds its message from it.
        const int err = errno;
        ::close(master_);
        errno = err;
        fail("pseudo-terminal set-up");
    }
    slave_path_ = name.data();
    slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) {
        const int err = errno;
        ::close(master_);
        errno = err;
        fail("open pseudo-terminal slave");
    }
    // Raw from the start: nothing written before the program opens the port is echoed back
    // or translated.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// The alias goes while the line is still open: once it is closed, the system may give the same
// slave path to another pseudo-terminal.
PtyInstrument::~PtyInstrument() {
    remove_alias();
    hang_up();
}

bool PtyInstrument::make_alias(const std::string& alias_path, std::string* error) {
    const auto say = [error](std::string text) {
        if (error != nullptr) {
            *error = std::move(text);
        }
        return false;
    };
    if (!alias_.empty()) {
        return say("this instrument already has the alias " + alias_);
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(alias_path).parent_path(), ec);
    if (ec) {
        return say("cannot create the directory of " + alias_path + ": " + ec.message());
    }
    // symlink checks and creates in one step, and even a dangling link at alias_path gives EEXIST.
    if (::symlink(slave_path_.c_str(), alias_path.c_str()) != 0) {
        if (errno == EEXIST) {
            return say(alias_path +
                       " already exists and was not made by this instrument;"
                       " leaving it alone");
        }
        return say("cannot make " + alias_path + ": " + std::strerror(errno));
    }
    alias_ = alias_path;
    return true;
}

bool PtyInstrument::remove_alias() {
    if (alias_.empty()) {
        return false;
    }
    std::array<char, PATH_MAX> target{};
    // readlink adds no terminating zero, so the text is built from n; n is -1 when the alias is
    // gone or is no longer a link.
    const ssize_t n = ::readlink(alias_.c_str(), target.data(), target.size() - 1);
    const bool ours =
        n > 0 && std::string(target.data(), static_cast<std::size_t>(n)) == slave_path_;
    const bool removed = ours && ::unlink(alias_.c_str()) == 0;
    // Forgotten even when the link was left in place, so a second call returns false and
    // make_alias can be used again.
    alias_.clear();
    return removed;
}

std::size_t PtyInstrument::write_some(std::string_view bytes) {
    std::size_t sent = 0;
    while (master_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            // A short write moves the start: if 6 of 10 bytes go, the next write offers the 4 from
            // offset 6.
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // full (EAGAIN) or gone
        }
    }
    return sent;
}

bool PtyInstrument::write_all(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t sent = 0;
    while (master_ >= 0) {
        sent += write_some(bytes.substr(sent));
        if (sent == bytes.size()) {
            return true;
        }
        pollfd p{master_, POLLOUT, 0};
        const int left = remaining_ms(deadline);
        // An interrupted poll is no failure: the loop writes again and waits only for the rest of
        // the same deadline. On false, the bytes already sent stay sent.
        if (left == 0 || (::poll(&p, 1, left) < 0 && errno != EINTR)) {
            return false;
        }
    }
    return false;
}

std::string PtyInstrument::read_available() {
    std::string got;
    std::array<char, 4096> chunk{};
    while (master_ >= 0) {
        const ssize_t n = ::read(master_, chunk.data(), chunk.size());
        if (n > 0) {
            got.append(chunk.data(), static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return got;
}

std::string PtyInstrument::read_at_least(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string got = read_available();
    // The result may be longer than count, since read_available takes all there is, or shorter
    // when time runs out.
    while (master_ >= 0 && got.size() < count) {
        pollfd p{master_, POLLIN, 0};
        const int left = remaining_ms(deadline);
        if (left == 0 || (::poll(&p, 1, left) < 0 && errno != EINTR)) {
            break;
        }
        got += read_available();
    }
    return got;
}

std::size_t PtyInstrument::unread_by_program() const {
    int n = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &n) != 0 || n < 0) {
        return 0;
    }
    return static_cast<std::size_t>(n);
}

void PtyInstrument::discard_unread() {
    if (slave_ >= 0) {
        ::tcflush(slave_, TCIFLUSH);
    }
}

void PtyInstrument::hang_up() {
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

}  // namespace sorvanta
