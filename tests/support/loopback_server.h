// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/port.h"

namespace sorvanta::test {

// A free loopback port of this moment: bound to port 0 and let go, so a server started next
// can listen there.
[[nodiscard]] std::uint16_t free_loopback_port();

// A plain TCP server on a loopback address, at a port the system picked, serving one client
// at a time. Every wait processes events, so the port under test gets on meanwhile.
class LoopbackServer {
  public:
    // AF_INET listens on 127.0.0.1, AF_INET6 on ::1.
    explicit LoopbackServer(int family = AF_INET, int backlog = 8);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] NetworkAddress address(const std::string& scheme) const;

    // Waits for a client; false if none came.
    [[nodiscard]] bool accept();
    // Sends all of it, waiting while the client's side is full; false if it never emptied.
    bool send(std::string_view bytes);
    // Sends what the client's side takes now; returns how many bytes went.
    std::size_t send_some(std::string_view bytes);
    // Waits until at least `count` bytes have come from the client or time ran out.
    [[nodiscard]] std::string receive(std::size_t count);
    // What the client has sent, without waiting.
    [[nodiscard]] std::string receive_now();
    // Ends the client's connection in order (FIN), or at once with a reset (RST).
    void close_client();
    void reset_client();
    [[nodiscard]] bool has_client() const { return client_ >= 0; }

    // Connects others until one is left waiting, so that the next client is never accepted:
    // a listener whose queue is full answers nobody.
    void fill_backlog();

  private:
    int listener_ = -1;
    int client_ = -1;
    int family_ = AF_INET;
    std::uint16_t port_ = 0;
    std::string pending_;  // received and not yet handed out
    std::vector<int> fillers_;
};

}  // namespace sorvanta::test
