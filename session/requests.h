// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ticker.h"

namespace sorvanta {

// The request a polled instrument answers (a balance's SI CR LF, a meter's READ?), sent while a
// run's port is open: at once when begin() is told the port has opened, then every interval on a
// timer of its own from the program's ticker, so a slow disk or a standing message box never holds
// it up. Each goes through the session's one sending function, the Send button's. A request the
// port refuses is told once (not_sent) for a spell of them, which ends when one gets out again.
class Requests {
  public:
    // The session's sending function: the bytes out unchanged, 0 or the failure number.
    using Send = std::function<int(std::string_view bytes)>;

    // The ticker must outlive the requests.
    Requests(Ticker& ticker, Send send, std::function<void()> not_sent);
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    // The port is open for a run (START, or the port came back): `bytes` go now and every
    // `interval` from now on, until end(). Empty bytes: none, as with no request set.
    void begin(std::string bytes, std::chrono::milliseconds interval);
    // The run is over, or its port went away: nothing more is sent until the next begin().
    void end();

    [[nodiscard]] bool asking() const { return timer_->active(); }
    // Requests the port took, and those it refused, since the requests were made.
    [[nodiscard]] std::uint64_t sent() const { return sent_; }
    [[nodiscard]] std::uint64_t refused() const { return refused_; }

  private:
    void send_now();

    Send send_;
    std::function<void()> not_sent_;
    std::unique_ptr<Timer> timer_;
    std::string bytes_;
    bool refusing_ = false;  // the last request was refused and told
    std::uint64_t sent_ = 0;
    std::uint64_t refused_ = 0;
};

}  // namespace sorvanta
