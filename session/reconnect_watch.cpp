// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/reconnect_watch.h"

#include <sys/stat.h>

#include <utility>

namespace sorvanta {

ReconnectWatch::ReconnectWatch(Port& port, DeviceOf device_of, std::function<void()> reconnected)
    : port_(port), device_of_(std::move(device_of)), reconnected_(std::move(reconnected)) {
    timer_.setInterval(kLookInterval);
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
}

void ReconnectWatch::begin(const PortConfig& config) {
    config_ = config;
    device_path_ = device_of_(config.where);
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
    if (port_.is_open()) {
        end();  // opened again by someone else: nothing left to watch for
        return;
    }
    if (port_.waiting() > 0) {
        return;  // the loop takes what came before the pull first
    }
    if (device_of_(config_.where) != device_path_) {
        return;  // the number leads elsewhere now (its alias was removed): not the line that went
    }
    struct stat device {};
    if (::stat(device_path_.c_str(), &device) != 0) {
        return;  // not back yet
    }
    if (port_.open(config_)) {
        return;
    }
    end();
    reconnected_();
}

}  // namespace sorvanta
