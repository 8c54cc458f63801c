// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace sorvanta {

namespace {

// The pipe's write end for the handler, -1 while no object holds the signals. A lock-free
// atomic may be read inside a signal handler.
std::atomic<int> signal_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: one write(2), errno as it was. A full pipe drops the byte: signals enough
// to fill it are already waiting to be taken.
void on_termination_signal(int signal) {
    const int saved_errno = errno;
    const int fd = signal_pipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto number = static_cast<unsigned char>(signal);
        if (::write(fd, &number, 1) < 0) {
            // Nothing can be done about it here.
        }
    }
    errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals(Callback on_signal) : on_signal_(std::move(on_signal)) {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        failure_ = errno;
        return;
    }
    int free = -1;
    if (!signal_pipe.compare_exchange_strong(free, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        failure_ = EBUSY;
        return;
    }
    read_end_ = ends[0];
    write_end_ = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(read_end_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { take_signals(); });

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // Calls the rest of the program makes go on after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], &action, &previous_[i]) != 0) {
            failure_ = errno;
            restore_handlers(i);
            return;
        }
    }
}

TerminationSignals::~TerminationSignals() {
    if (failure_ == 0) {
        restore_handlers(kSignals.size());
    }
}

void TerminationSignals::restore_handlers(std::size_t count) {
    // The old handlers first, so a signal in between still finds the pipe open.
    for (std::size_t i = 0; i < count; ++i) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    signal_pipe.store(-1);
    notifier_.reset();
    ::close(read_end_);
    ::close(write_end_);
    read_end_ = write_end_ = -1;
}

void TerminationSignals::take_signals() {
    unsigned char numbers[64];
    ssize_t n = 0;
    while ((n = ::read(read_end_, numbers, sizeof numbers)) < 0 && errno == EINTR) {
    }
    // The notifier comes again while more are waiting.
    for (ssize_t i = 0; i < n; ++i) {
        on_signal_(numbers[i]);
    }
}

}  // namespace sorvanta
