// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/socket.h>

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/port.h"
#include "core/ticker.h"

class QSocketNotifier;
template <typename T>
class QFutureWatcher;

namespace sorvanta {

// One address a name resolved to.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// What resolving a name gave: the addresses in the resolver's order of preference, or why
// there are none (2: the name does not resolve).
struct Resolution {
    int error = 0;
    std::vector<Endpoint> endpoints;
};

// Resolves a name on a worker thread: must not touch the caller's objects.
using Resolver = std::function<Resolution(const std::string& host, std::uint16_t port)>;

// The system's resolver (getaddrinfo); any failure is a name that does not resolve (2).
[[nodiscard]] Resolution resolve_name(const std::string& host, std::uint16_t port);

// Reaches a TCP server without ever waiting on the caller's thread: the name is resolved on a
// worker thread (the resolver blocks), then each address is tried in turn with a non-blocking
// connect watched by a notifier, all within one time limit. The outcome is handed over from the
// event loop, never from inside start().
class TcpConnector : public QObject {
  public:
    // A connected, non-blocking socket now owned by the receiver, or -1 and why: 2 the name
    // does not resolve, 110 time ran out, or what the last address answered (111 refused,
    // 113 no route).
    using Done = std::function<void(int socket, PortError error)>;

    explicit TcpConnector(Ticker& ticker, QObject* parent = nullptr);
    ~TcpConnector() override;
    TcpConnector(const TcpConnector&) = delete;
    TcpConnector& operator=(const TcpConnector&) = delete;

    // Cancels any attempt under way, then starts one.
    void start(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit,
               Done done);
    // Drops the attempt under way: `done` is not called for it.
    void cancel();

    // The system's resolver unless replaced; tests give one that needs no name server.
    void set_resolver(Resolver resolver) { resolver_ = std::move(resolver); }

  private:
    void on_resolved(const Resolution& resolution);
    void try_next_endpoint();
    void on_connect_ready();
    void drop_socket();
    void finish(int socket, PortError error);

    Resolver resolver_ = resolve_name;
    std::unique_ptr<Timer> limit_timer_;
    QFutureWatcher<void>* resolving_ = nullptr;
    std::vector<Endpoint> endpoints_;
    std::size_t next_endpoint_ = 0;
    int socket_ = -1;  // connecting
    QSocketNotifier* connect_notifier_ = nullptr;
    int last_error_ = 0;
    Done done_;
};

}  // namespace sorvanta
