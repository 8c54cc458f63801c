// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tests/support/waiting.h"

namespace sorvanta::test {

namespace {

// Plays the far end of a TCP connection on loopback, over IPv4 or IPv6, for one client at a time.
// The constructor binds to a port the system picks and listens; accept() then takes a client,
// which the send and receive calls use until it is closed, reset or replaced. The sockets do not
// block, so waiting is done by trying again inside QTest::qWaitFor, which keeps the event loop
// running for code under test on the same thread. Bytes received but not yet handed over stay in
// pending_, which is emptied with the client.
sockaddr_storage loopback(int family, std::uint16_t port, socklen_t& length) {
    sockaddr_storage address{};
    if (family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        in6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    }
    return address;
}

// Needed because the sockets are bound to port 0: only the system knows which number it gave.
std::uint16_t bound_port(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("getsockname failed");
    }
    return address.ss_family == AF_INET6
               ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Close-on-exec keeps the socket out of programs the tests start, which could otherwise hold the
// port open.
int bound_socket(int family) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    socklen_t length = 0;
    const sockaddr_storage address = loopback(family, 0, length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    }
    return fd;
}

}  // namespace

// The port is only found, not reserved: once the socket is closed another program may take it, so
// use it soon.
std::uint16_t free_loopback_port() {
    const int fd = bound_socket(AF_INET);
    const std::uint16_t port = bound_port(fd);
    ::close(fd);
    return port;
}

LoopbackServer::LoopbackServer(int family, int backlog) : family_(family) {
    listener_ = bound_socket(family);
    // The destructor does not run when a constructor throws, so the listener is closed here by
    // hand.
    if (::listen(listener_, backlog) != 0) {
        ::close(listener_);
        throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
    }
    port_ = bound_port(listener_);
}

LoopbackServer::~LoopbackServer() {
    close_client();
    for (const int fd : fillers_) {
        ::close(fd);
    }
    ::close(listener_);
}

NetworkAddress LoopbackServer::address(const std::string& scheme) const {
    return NetworkAddress{scheme, family_ == AF_INET6 ? "::1" : "127.0.0.1", port_};
}

// The client before is dropped first, along with its unread bytes. False when nobody connects
// within the patience.
bool LoopbackServer::accept() {
    close_client();
    return QTest::qWaitFor(
        [this] {
            // The flags are given again because on Linux an accepted socket does not inherit them
            // from the listener.
            client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            return client_ >= 0;
        },
        kPatienceMs);
}

// Stops early when the socket's buffer is full or the connection has failed, so the result may be
// less than the size given. MSG_NOSIGNAL makes a closed peer an error instead of a SIGPIPE that
// would end the test program.
std::size_t LoopbackServer::send_some(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

bool LoopbackServer::send(std::string_view bytes) {
    std::size_t sent = 0;
    const auto some = [&] {
        // The count carries over between tries: if 6 of 10 bytes went out, the next try sends the
        // last 4.
        sent += send_some(bytes.substr(sent));
        return sent == bytes.size();
    };
    // The first try is made directly, so bytes that fit in the buffer go out without running the
    // event loop.
    return some() || QTest::qWaitFor(some, kPatienceMs);
}

std::string LoopbackServer::receive_now() {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
        // Zero is the peer's orderly close and a negative result usually means nothing more for
        // now; either way, what came before is still returned.
        if (n <= 0) {
            break;
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
    return std::exchange(pending_, std::string());
}

std::string LoopbackServer::receive(std::size_t count) {
    (void)QTest::qWaitFor(
        [&] {
            // receive_now() empties pending_ into its result, so adding that back keeps the
            // earlier bytes without doubling them.
            pending_ += receive_now();
            return pending_.size() >= count;
        },
        kPatienceMs);
    // On a timeout this is fewer bytes than asked for, and it may also be more, so the caller has
    // to check.
    return std::exchange(pending_, std::string());
}

void LoopbackServer::close_client() {
    if (client_ >= 0) {
        ::close(client_);
        client_ = -1;
    }
    pending_.clear();
}

void LoopbackServer::reset_client() {
    if (client_ >= 0) {
        // Lingering for zero seconds makes close() drop unsent data and send a reset instead of
        // the usual orderly end, so it has to be set before close_client().
        const linger abort_at_once{1, 0};
        (void)::setsockopt(client_, SOL_SOCKET, SO_LINGER, &abort_at_once, sizeof abort_at_once);
    }
    close_client();
}

// Connects until one attempt gets no answer, which shows that the listener's queue is full.
// Nothing may accept meanwhile, or places would come free.
void LoopbackServer::fill_backlog() {
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(family_, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_storage address = loopback(family_, port_, length);
        (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
        // Kept open until the destructor, since each connection has to go on holding its place in
        // the queue.
        fillers_.push_back(fd);
        pollfd watch{fd, POLLOUT, 0};
        // A connection that is taken becomes writable almost at once on loopback; 200 ms without
        // that means it is left waiting.
        if (::poll(&watch, 1, 200) == 0) {
            return;  // this one waits: so will the next
        }
    }
    throw std::runtime_error("the listener took every connection");
}

}  // namespace sorvanta::test
