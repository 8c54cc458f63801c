// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/reconnect_watch.h"

#include <utility>

namespace sorvanta {

ReconnectWatch::ReconnectWatch(Port& port, Ticker& ticker, DeviceOf device_of,
                               std::function<void()> reconnected)
    : port_(port),
      device_of_(std::move(device_of)),
      reconnected_(std::move(reconnected)),
      watch_(ticker, PortWatch::Hooks{
                         // Opened again by someone else: nothing left to watch for.
                         .over = [this] { return port_.is_open(); },
                         .device = [this] { return device(); },
                         .take = [this] { return reopen(); },
                     }) {}

void ReconnectWatch::begin(const PortConfig& config) {
    config_ = config;
    device_path_ = device_of_(config.where);
    if (device_path_.empty()) {
        return;  // a number that names no device cannot come back
    }
    watch_.begin();
}

std::string ReconnectWatch::device() const {
    if (port_.waiting() > 0) {
        return {};  // the loop takes what came before the pull first
    }
    if (device_of_(config_.where) != device_path_) {
        return {};  // the number leads elsewhere now (its alias was removed): not the line that
                    // went
    }
    return device_path_;
}

bool ReconnectWatch::reopen() {
    if (port_.open(config_)) {
        return false;
    }
    watch_.end();
    reconnected_();
    return true;
}

}  // namespace sorvanta
