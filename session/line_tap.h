// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_time.h"
#include "core/port.h"
#include "core/session_events.h"

namespace sorvanta {

// The session's port as the loop, the set-up and the watch reach it, with the line's watchers
// told what passes through: each read's bytes as the loop takes them, each write that went out,
// and the port's events placed after the bytes that had reached the port before them. Nothing
// is changed on the way. While nobody watches, a read costs one test more and allocates nothing.
class LineTap final : public Port {
  public:
    // The port must outlive the tap; the clock times what is sent and the events.
    LineTap(Port& port, Clock clock);

    [[nodiscard]] LineObservers::Subscription subscribe(LineListener& listener) {
        return observers_.subscribe(listener);
    }
    [[nodiscard]] bool watched() const { return !observers_.empty(); }

    // A port event, for the watchers: told at once, or once the loop has taken the bytes that
    // wait in the port now, which came before it.
    void event(const PortEvent& event);

    PortError open(const PortConfig& config) override;
    void close() override;
    [[nodiscard]] bool is_open() const override { return port_.is_open(); }
    [[nodiscard]] std::size_t waiting() override { return port_.waiting(); }
    [[nodiscard]] Received read(std::size_t most) override;
    void discard() override;
    PortError write(std::string_view bytes) override;
    [[nodiscard]] std::string where() const override { return port_.where(); }
    void set_listener(PortListener* listener) override { port_.set_listener(listener); }

  private:
    // Events whose bytes will not be taken any more (discarded, or the port reopened).
    void tell_pending();

    Port& port_;
    Clock clock_;
    LineObservers observers_;
    std::uint64_t taken_ = 0;  // bytes read through the tap

    struct Pending {
        PortEvent event;
        LocalTime at;
        std::uint64_t after = 0;  // told once taken_ reaches this
    };
    std::vector<Pending> pending_;
};

}  // namespace sorvanta
