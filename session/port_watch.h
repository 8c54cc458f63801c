// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/ticker.h"

namespace sorvanta {

// The one wait for a port's device to be there: the session's for a port that went away during
// a run (ReconnectWatch), the logger's for a port not there yet when it starts. A look once a
// second, on a timer that runs only while watching: a missing adapter costs no busy loop and an
// idle program no wake-ups.
//
// A look finds the device there when its path names something. One there but not ours to open
// yet (no read and write access while the system sets it up) gets one more look before it is
// taken, and then the taking says what is wrong. Taking it (opening the port, starting the run)
// is the owner's: a device not taken (still busy, gone again) is looked for again at the next
// look, quietly.
class PortWatch {
  public:
    static constexpr std::chrono::milliseconds kLookInterval{1000};

    struct Hooks {
        // At each look, first: the wait is over without the device (the port was opened again
        // by someone else, the program ended); the watch ends. Optional.
        std::function<bool()> over;
        // The device to look for now; empty to let this look pass (the port is not ready to be
        // taken yet).
        std::function<std::string()> device;
        // The device is there: take it. Whether it was taken, which ends the watch.
        std::function<bool()> take;
    };

    // The ticker must outlive the watch.
    PortWatch(Ticker& ticker, Hooks hooks);
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // Looks now: the device is taken at once when it is there, ours to open or not (the taking
    // says what is wrong), and watched for otherwise, or when it was not taken. Returns whether
    // it was there.
    bool take_or_watch();
    // Watches: the first look comes an interval from now.
    void begin();
    void end();

    [[nodiscard]] bool watching() const { return timer_->active(); }
    // Looks taken since the watch was made, for tests that wait for the watch to have looked.
    [[nodiscard]] int looks() const { return looks_; }

    // Whether `path` names something: a device there to take.
    [[nodiscard]] static bool there(const std::string& path);

  private:
    void look();
    // Takes the device that is there; watches on when it was not taken.
    void take(const std::string& path);

    Hooks hooks_;
    std::unique_ptr<Timer> timer_;
    bool seen_ = false;  // the last look found the device, but not ours to open yet
    int looks_ = 0;
};

}  // namespace sorvanta
