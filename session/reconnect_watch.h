// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/port.h"
#include "core/ticker.h"
#include "session/port_watch.h"

namespace sorvanta {

// Watches for a port that went away during a run (an adapter pulled out) to come back, and opens
// it again with the config of the run's opening: the port watch (PortWatch), a look once a
// second while watching.
//
// A look reopens the port only when
// - the bytes received before the pull have all been taken (reopening would discard them),
// - the port (its COM number, or the device path it was given) still leads to the device it led
//   to when it went away (an alias removed meanwhile must not make the watch open some other
//   line), and
// - that device is there again.
// A reopening that fails (the device still busy, or not yet ours while the system sets it up) is
// quiet: the next look tries again.
class ReconnectWatch {
  public:
    static constexpr std::chrono::milliseconds kLookInterval = PortWatch::kLookInterval;

    // Where a port location leads now: the device a port would open for it.
    using DeviceOf = std::function<std::string(const PortLocation& location)>;

    // `reconnected` runs after each reopening. The port and the ticker must outlive the watch.
    ReconnectWatch(Port& port, Ticker& ticker, DeviceOf device_of,
                   std::function<void()> reconnected);
    ReconnectWatch(const ReconnectWatch&) = delete;
    ReconnectWatch& operator=(const ReconnectWatch&) = delete;

    // The port opened with `config` has just gone away: watch for it to come back.
    void begin(const PortConfig& config);
    // STOP, END or a new run: the port is no longer ours to reopen.
    void end() { watch_.end(); }

    [[nodiscard]] bool watching() const { return watch_.watching(); }
    // Looks taken since the watch was made, for tests that wait for the watch to have looked.
    [[nodiscard]] int looks() const { return watch_.looks(); }

  private:
    // The device to look for at a look, or nothing while the port is not ready to reopen.
    [[nodiscard]] std::string device() const;
    bool reopen();

    Port& port_;
    DeviceOf device_of_;
    std::function<void()> reconnected_;
    PortConfig config_;
    std::string device_path_;  // where the port led when it went away
    PortWatch watch_;
};

}  // namespace sorvanta
