// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/port_wait.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "serial/serial_port.h"
#include "session/port_setup.h"

namespace sorvanta {

namespace {
// Starts the session once its port's path exists, looking again on a timer until then. start() and
// look() both lead to begin_run(), which returns to the timer if the port has vanished meanwhile.
// Since stat() follows links, a dangling link counts as absent.
bool present(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}
}  // namespace

PortWait::PortWait(AcquisitionSession& session, std::function<void()> waiting)
    : session_(session), waiting_(std::move(waiting)) {
    timer_.setInterval(kLookInterval);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
}

void PortWait::start() {
    if (present(port_path(session_.settings()))) {
        begin_run();
        return;
    }
    if (!told_) {
        told_ = true;
        if (waiting_) {
            waiting_();
        }
    }
    timer_.start();
}

void PortWait::look() {
    ++looks_;
    if (session_.ended()) {
        timer_.stop();
        return;
    }
    const std::string path = port_path(session_.settings());
    if (!present(path)) {
        seen_ = false;
        return;
    }
    // Without access on two looks running, the first sets seen_ and returns and the second goes on
    // to begin_run().
    if (::access(path.c_str(), R_OK | W_OK) != 0 && !seen_) {
        seen_ = true;
        return;
    }
    timer_.stop();
    begin_run();
}

void PortWait::begin_run() {
    session_.start();
    // A path that is still there is not waited for again, even if the port is not open. The timer
    // is restarted directly, as start() could call waiting_.
    if (!session_.port().is_open() && !present(port_path(session_.settings()))) {
        session_.stop();
        seen_ = false;
        timer_.start();
    }
}

}  // namespace sorvanta
