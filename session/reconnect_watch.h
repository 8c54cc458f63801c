// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/port.h"
#include "core/ticker.h"
#include "session/port_watch.h"

namespace sorvanta {

// Watches for a port that went away during a run to come back, and opens it again with the
// config of the run's opening.
//
// A port with a device (an adapter pulled out) is looked for by the port watch (PortWatch),
// once a second while watching. A look reopens the port only when
// - the bytes received before the pull have all been taken (reopening would discard them),
// - the port (its COM number, or the device path it was given) still leads to the device it led
//   to when it went away (an alias removed meanwhile must not make the watch open some other
//   line), and
// - that device is there again.
// A reopening that fails (the device still busy, or not yet ours while the system sets it up) is
// quiet: the next look tries again.
//
// A device server on the network has no device to look for: it is simply tried again, a second
// after the link went, and after each try that fails twice as long after it as before, up to
// kLongestWait, until its line is up again (line_up()). Such a port's opening goes on after
// open() has returned, so a try that fails is told by the port, later (tried_and_failed()); an
// opening of the run's own that fails so is tried again the same way.
class ReconnectWatch {
  public:
    static constexpr std::chrono::milliseconds kLookInterval = PortWatch::kLookInterval;
    static constexpr std::chrono::milliseconds kFirstWait{1000};
    static constexpr std::chrono::milliseconds kLongestWait{30000};

    // Where a port location leads now: the device a port would open for it, nothing for a port
    // with no device to look for.
    using DeviceOf = std::function<std::string(const PortLocation& location)>;

    struct Hooks {
        DeviceOf device_of;
        // The port has been opened again: bytes that come from now on are the new connection's.
        std::function<void()> reopened;
        // Its line is up again.
        std::function<void()> reconnected;
    };

    // The port and the ticker must outlive the watch.
    ReconnectWatch(Port& port, Ticker& ticker, Hooks hooks);
    ReconnectWatch(const ReconnectWatch&) = delete;
    ReconnectWatch& operator=(const ReconnectWatch&) = delete;

    // The port opened with `config` has just gone away: watch for it to come back.
    void begin(const PortConfig& config);
    // An opening with `config` whose line comes up in the background has failed: the run's own
    // (the next try a kFirstWait later) or a try of this watch (the next one after twice the
    // wait before it, up to kLongestWait).
    void tried_and_failed(const PortConfig& config);
    // The port's line is up: a try of this watch has brought it back. Returns whether it was
    // such a try (and not the run's own opening).
    bool line_up();
    // STOP, END or a new run: the port is no longer ours to reopen.
    void end();

    [[nodiscard]] bool watching() const {
        return watch_.watching() || retry_timer_->active() || trying_;
    }
    // The wait before the next try of a device server.
    [[nodiscard]] std::chrono::milliseconds wait() const { return wait_; }
    // Looks taken since the watch was made, for tests that wait for the watch to have looked.
    [[nodiscard]] int looks() const { return watch_.looks(); }
    // Tries of a device server since the watch was made.
    [[nodiscard]] int tries() const { return tries_; }

  private:
    // The device to look for at a look, or nothing while the port is not ready to reopen.
    [[nodiscard]] std::string device() const;
    bool reopen();
    void retry_after(std::chrono::milliseconds wait);
    void try_again();

    Port& port_;
    Hooks hooks_;
    PortConfig config_;
    std::string device_path_;  // where the port led when it went away
    PortWatch watch_;
    std::unique_ptr<Timer> retry_timer_;
    std::chrono::milliseconds wait_ = kFirstWait;
    bool trying_ = false;  // a try's opening is on its way
    int tries_ = 0;
};

}  // namespace sorvanta
