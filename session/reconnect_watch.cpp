// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/reconnect_watch.h"

#include <sys/stat.h>

#include <utility>

namespace sorvanta {

ReconnectWatch::ReconnectWatch(CommControl& port, std::function<void()> reconnected)
    : port_(port), reconnected_(std::move(reconnected)) {
    timer_.setInterval(kLookInterval);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
}

void ReconnectWatch::begin() {
    com_port_ = port_.CommPort();
    device_path_ = port_.DevicePath();
    if (device_path_.empty()) {
        return;  // a number that names no device cannot come back
    }
    timer_.start();
}

void ReconnectWatch::end() {
    timer_.stop();
}

void ReconnectWatch::look() {
    ++looks_;
    if (port_.PortOpen()) {
        end();  // opened again by someone else: nothing left to watch for
        return;
    }
    if (port_.InBufferCount() > 0) {
        return;  // the loop takes what came before the pull first
    }
    if (port_.CommPort() != com_port_ || port_.DevicePath() != device_path_) {
        return;  // the number leads elsewhere now (its alias was removed): not the line that went
    }
    struct stat device {};
    if (::stat(device_path_.c_str(), &device) != 0) {
        return;  // not back yet
    }
    if (port_.PortOpen(true) != 0) {
        return;
    }
    end();
    reconnected_();
}

}  // namespace sorvanta
