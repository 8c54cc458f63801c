// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

#include "session/acquisition_session.h"

namespace sorvanta {

// START at once, or, when the port is not there yet (an adapter not plugged in, a link to it
// leading nowhere), once it appears: a look once a second on a coarse timer, so a logger waiting
// for its adapter costs no busy loop. `waiting` is told once, when the wait begins. The run
// then starts as every run does, three line ends skipped. A device that has just appeared may
// not be ours to open for a moment, while the system sets it up: the run waits one more look
// for that before it starts and lets the port set-up say what is wrong. A port gone again by
// the time the run opens it is waited for again, quietly.
class PortWait {
  public:
    static constexpr std::chrono::milliseconds kLookInterval{1000};

    // The session must outlive the wait.
    PortWait(AcquisitionSession& session, std::function<void()> waiting);
    PortWait(const PortWait&) = delete;
    PortWait& operator=(const PortWait&) = delete;

    void start();

    [[nodiscard]] bool waiting() const { return timer_.isActive(); }
    [[nodiscard]] int looks() const { return looks_; }

  private:
    void look();
    void begin_run();

    AcquisitionSession& session_;
    std::function<void()> waiting_;
    QTimer timer_;
    bool told_ = false;
    bool seen_ = false;  // the last look found the device, but not ours to open yet
    int looks_ = 0;
};

}  // namespace sorvanta
