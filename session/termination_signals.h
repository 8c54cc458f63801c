// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <QSocketNotifier>

#include <array>
#include <functional>
#include <memory>

namespace sorvanta {

// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl+C, a logout), delivered to a callback on the
// event loop's thread instead of acted on inside a signal handler, where almost nothing may be
// done: the handler only writes the signal's number to a pipe, and a notifier on the pipe's
// read end calls the callback from the event loop, in the order the signals came. The handlers
// belong to the process, so one object holds them at a time; the ones it replaced come back
// when it is destroyed. Needs a QCoreApplication and lives on its thread.
class TerminationSignals {
  public:
    using Callback = std::function<void(int signal)>;
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

    // The callback must not destroy this object.
    explicit TerminationSignals(Callback on_signal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // 0 when the handlers are in place; otherwise why not (an errno, EBUSY while another
    // object holds them), and the signals keep the handling they had.
    [[nodiscard]] int failure() const { return failure_; }

  private:
    void take_signals();
    void restore_handlers(std::size_t count);

    Callback on_signal_;
    int read_end_ = -1;
    int write_end_ = -1;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::unique_ptr<QSocketNotifier> notifier_;
    int failure_ = 0;
};

}  // namespace sorvanta
