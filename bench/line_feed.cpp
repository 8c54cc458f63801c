// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/line_feed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "bench/process_figures.h"
#include "bench/record_files.h"

namespace sorvanta::bench {

namespace {
using Clock = std::chrono::steady_clock;

// Each sender here runs the same cycle: offer the unsent rest to write_some, which may take only
// part of it, then wait up to 100 ms in wait_for_room and try again. write_all bounds that cycle
// with a deadline, write_fast with a quit flag, and write_paced with a timetable and a stall
// limit. PtyFeed leaves the line to its instrument, while TcpFeed owns a listening socket and at
// most one client, which exists only once open_in has accepted it. Before that, and after
// drop_client, its live() is false and the senders give up.
int poll_ms(std::chrono::milliseconds limit) {
    return static_cast<int>(limit.count());
}
}  // namespace

// False also comes back when the line goes, and part of `bytes` may have been sent by then. The
// deadline is checked after a try, so even a zero timeout gets one attempt on a live line.
bool LineFeed::write_all(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t sent = 0;
    while (live()) {
        sent += write_some(bytes.substr(sent));
        if (sent == bytes.size()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        wait_for_room(std::chrono::milliseconds(100));
    }
    return false;
}

void PtyFeed::wait_for_room(std::chrono::milliseconds limit) {
    // The result of poll is not needed: whether room came, time ran out or a signal cut the wait
    // short, the caller just tries write_some again.
    pollfd room{instrument_.master_fd(), POLLOUT, 0};
    ::poll(&room, 1, poll_ms(limit));
}

bool PtyFeed::open_in(pid_t pid) {
    return holds_open(pid, instrument_.slave_path());
}

TcpFeed::TcpFeed() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then writes the chosen port into the same struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Kept before close, which may change errno. The destructor does not run when a
        // constructor throws, so the socket has to be closed here.
        const int error = errno;
        ::close(listener_);
        throw std::runtime_error(std::string("cannot listen on loopback: ") + std::strerror(error));
    }
    port_ = ntohs(address.sin_port);
}

TcpFeed::~TcpFeed() {
    drop_client();
    ::close(listener_);
}

std::string TcpFeed::port() const {
    return "tcp://127.0.0.1:" + std::to_string(port_);
}

// A full buffer ends the loop with a short count and keeps the client; another error drops it, so
// the caller sees live() turn false.
std::size_t TcpFeed::write_some(std::string_view bytes) {
    std::size_t sent = 0;
    while (client_ >= 0 && sent < bytes.size()) {
        const ssize_t n =
            ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                drop_client();  // the program has gone
            }
            break;
        }
    }
    return sent;
}

void TcpFeed::wait_for_room(std::chrono::milliseconds limit) {
    // With no socket to poll, sleeping keeps a caller's retry loop from spinning.
    if (client_ < 0) {
        std::this_thread::sleep_for(limit);
        return;
    }
    pollfd room{client_, POLLOUT, 0};
    ::poll(&room, 1, poll_ms(limit));
}

bool TcpFeed::open_in(pid_t /*pid*/) {
    if (client_ < 0) {
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client_ >= 0) {
            // Without this the system may hold back a short line until earlier ones are
            // acknowledged, and the delay would show up in the measured stamps.
            const int on = 1;
            ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        return client_ >= 0;
    }
    // The program sends nothing: a readable connection is one it has closed.
    char byte = 0;
    // MSG_PEEK leaves any byte in place. Zero means an orderly close, EAGAIN a quiet but open
    // connection. After a drop, the next call can accept a new client.
    const ssize_t n = ::recv(client_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        drop_client();
        return false;
    }
    return true;
}

void TcpFeed::drop_client() {
    if (client_ >= 0) {
        ::close(client_);
        client_ = -1;
    }
}

void write_fast(LineFeed& feed, std::string_view bytes, const std::atomic<bool>& quit) {
    std::size_t sent = 0;
    while (sent < bytes.size() && !quit.load() && feed.live()) {
        sent += feed.write_some(bytes.substr(sent));
        if (sent < bytes.size()) {
            feed.wait_for_room(std::chrono::milliseconds(100));
        }
    }
}

PacedLines write_paced(LineFeed& feed, std::uint64_t first, std::uint64_t count,
                       double bytes_per_second, std::chrono::milliseconds stall_limit) {
    PacedLines paced;
    paced.first_byte_ms.reserve(count);
    const auto start = Clock::now();
    const double line_seconds = static_cast<double>(kLineBytes) / bytes_per_second;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Counted from the start and not from the line before, so a late wake-up delays one line
        // without shifting those after it.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(line_seconds * i));
        std::this_thread::sleep_until(due);
        const std::string line = numbered_line(first + i) + "\r\n";
        const auto tried = Clock::now();
        double first_byte_ms = 0;
        std::size_t sent = 0;
        bool held = false;
        while (sent < line.size()) {
            // Read before the write, so the noted time is not later than the byte's departure. A
            // try that takes nothing leaves first_byte_ms alone.
            const double now_ms = realtime_ms();
            const std::size_t took = feed.write_some(std::string_view(line).substr(sent));
            if (sent == 0 && took > 0) {
                first_byte_ms = now_ms;
            }
            sent += took;
            if (sent == line.size()) {
                break;
            }
            held = true;
            // A line cut short here is no line: it is not counted as sent.
            if (!feed.live() || Clock::now() - tried > stall_limit) {
                return paced;
            }
            feed.wait_for_room(std::chrono::milliseconds(100));
        }
        paced.first_byte_ms.push_back(first_byte_ms);
        paced.held_up += held ? 1 : 0;
    }
    return paced;
}

double realtime_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace sorvanta::bench
