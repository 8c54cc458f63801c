// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_instrument.h"

namespace sorvanta::bench {

// Where a benchmark's lines go into the program under test: the pseudo-terminal of a COM port,
// or a plain TCP server on loopback that the program connects to, as to a device server.
class LineFeed {
  public:
    virtual ~LineFeed() = default;
    // The port as the program is to be given it: "COM1", "tcp://127.0.0.1:40123".
    [[nodiscard]] virtual std::string port() const = 0;
    // Writes what the line takes now; returns how many bytes went.
    virtual std::size_t write_some(std::string_view bytes) = 0;
    // Waits until the line may take more, or `limit` has passed.
    virtual void wait_for_room(std::chrono::milliseconds limit) = 0;
    // False once the line is gone (the program closed the connection).
    [[nodiscard]] virtual bool live() const = 0;
    // Whether the program has the line open now: its side of the pseudo-terminal, or its
    // connection (taken here when it has come).
    [[nodiscard]] virtual bool open_in(pid_t pid) = 0;

    // Writes everything, waiting for room up to `timeout`; false if time ran out first.
    bool write_all(std::string_view bytes, std::chrono::milliseconds timeout);
};

class PtyFeed final : public LineFeed {
  public:
    PtyFeed(PtyInstrument& instrument, std::int16_t com_port)
        : instrument_(instrument), com_port_(com_port) {}
    [[nodiscard]] std::string port() const override { return "COM" + std::to_string(com_port_); }
    std::size_t write_some(std::string_view bytes) override {
        return instrument_.write_some(bytes);
    }
    void wait_for_room(std::chrono::milliseconds limit) override;
    [[nodiscard]] bool live() const override { return instrument_.live(); }
    [[nodiscard]] bool open_in(pid_t pid) override;

  private:
    PtyInstrument& instrument_;
    std::int16_t com_port_;
};

// One client at a time, on 127.0.0.1 at a port the system picks. Sends never block and never
// raise SIGPIPE.
class TcpFeed final : public LineFeed {
  public:
    // Throws std::runtime_error when it cannot listen.
    TcpFeed();
    ~TcpFeed() override;
    TcpFeed(const TcpFeed&) = delete;
    TcpFeed& operator=(const TcpFeed&) = delete;

    [[nodiscard]] std::string port() const override;
    std::size_t write_some(std::string_view bytes) override;
    void wait_for_room(std::chrono::milliseconds limit) override;
    [[nodiscard]] bool live() const override { return client_ >= 0; }
    [[nodiscard]] bool open_in(pid_t pid) override;

  private:
    void drop_client();

    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
};

// Writes `bytes` as fast as the line takes them, until done or told to give up.
void write_fast(LineFeed& feed, std::string_view bytes, const std::atomic<bool>& quit);

// Sends lines first..first+count-1, each whole at the moment its first byte is due on a wire of
// `bytes_per_second`, and notes when the line took each one's first byte (real time, ms): the
// stamps are compared to that. A line that finds the buffer full is held up, as a wire never
// is, and the pacing falls behind; those lines are counted, and a line held up for
// `stall_limit` ends the pacing.
struct PacedLines {
    std::vector<double> first_byte_ms;
    std::uint64_t held_up = 0;
};
[[nodiscard]] PacedLines write_paced(LineFeed& feed, std::uint64_t first, std::uint64_t count,
                                     double bytes_per_second,
                                     std::chrono::milliseconds stall_limit);

// The real time now, in milliseconds since the epoch: what a record's stamp is compared to.
[[nodiscard]] double realtime_ms();

}  // namespace sorvanta::bench
