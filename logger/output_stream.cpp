// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/output_stream.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>

namespace sorvanta {

// Writes bytes to a descriptor without blocking on a slow reader, choosing the way by the kind of
// stream found at construction. A write goes into the backlog and is tried at once; what is left
// waits for the notifier, or for drain when no event loop runs, and both go through send_backlog.
// Once closed_ is set, writes are accepted and discarded, so callers need no error handling of
// their own.
OutputStream::OutputStream(int fd, std::size_t backlog_limit) : backlog_limit_(backlog_limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        closed_ = true;  // nothing there to write to
        return;
    }
    terminal_ = ::isatty(fd) != 0;
    fd_ = fd;
    if (S_ISSOCK(st.st_mode)) {
        kind_ = Kind::kSocket;
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        const std::string own = "/proc/self/fd/" + std::to_string(fd);
        const int reopened = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (reopened >= 0) {
            fd_ = reopened;
            // Marks the descriptor for closing in the destructor; the one passed in is never
            // closed here.
            own_fd_ = true;
        } else if (errno == ENXIO) {
            closed_ = true;  // a FIFO nobody reads any more
            return;
        } else {
            // No description of our own: each write waits for nothing, being no bigger than
            // the room the stream has said it has.
            kind_ = Kind::kGuarded;
        }
    }
}

OutputStream::~OutputStream() {
    // The notifier watches fd_, so it has to go before the descriptor is closed.
    room_.reset();
    if (own_fd_) {
        ::close(fd_);
    }
}

long OutputStream::put(const char* data, std::size_t size) {
    switch (kind_) {
        case Kind::kSocket:
            return ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        case Kind::kGuarded: {
            pollfd ready{fd_, POLLOUT, 0};
            // A zero timeout asks without waiting. No room becomes EAGAIN, which makes
            // send_backlog wait, while an error or hang-up becomes EPIPE, which closes the stream.
            if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
                errno = (ready.revents & (POLLERR | POLLHUP)) != 0 ? EPIPE : EAGAIN;
                return -1;
            }
            // A pipe that says it has room has room for PIPE_BUF bytes at once.
            return ::write(fd_, data, std::min<std::size_t>(size, PIPE_BUF));
        }
        case Kind::kDirect:
            break;
    }
    return ::write(fd_, data, size);
}

bool OutputStream::write(std::string_view bytes) {
    if (closed_ || bytes.empty()) {
        return true;
    }
    if (backlog() > 0) {
        // With a limit of 65536 and 60000 bytes waiting, a write of 5000 is kept and one of 6000
        // is dropped. The limit is not applied when nothing waits, so a single large write is kept
        // whole.
        if (backlog() + bytes.size() > backlog_limit_) {
            return false;
        }
        backlog_.append(bytes);
        return true;
    }
    backlog_.assign(bytes);
    sent_ = 0;
    send_backlog();
    return true;
}

bool OutputStream::send_backlog() {
    while (!closed_ && sent_ < backlog_.size()) {
        const long n = put(backlog_.data() + sent_, backlog_.size() - sent_);
        if (n > 0) {
            // A partial write just moves the mark: 4096 taken out of 10000 leaves a backlog of
            // 5904.
            sent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch_for_room(true);
            return false;
        }
        closed_ = true;  // EPIPE, EIO, a file system full: nobody gets these lines now
    }
    // Reached with everything sent or the stream closed; in the second case the unsent bytes are
    // thrown away, and the true result ends drain.
    backlog_.clear();
    sent_ = 0;
    watch_for_room(false);
    return true;
}

void OutputStream::watch_for_room(bool on) {
    if (on && !room_) {
        room_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        QObject::connect(room_.get(), &QSocketNotifier::activated, [this] { send_backlog(); });
    }
    if (room_) {
        // The notifier is switched off when nothing waits, since a writable stream would otherwise
        // wake the event loop again and again.
        room_->setEnabled(on);
    }
}

void OutputStream::drain(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!send_backlog()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        // The poll result is not needed: the loop tries again either way, and the deadline bounds
        // it.
        pollfd ready{fd_, POLLOUT, 0};
        (void)::poll(&ready, 1, static_cast<int>(left.count()));
    }
}

}  // namespace sorvanta
