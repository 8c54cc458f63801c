// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/reconnect_watch.h"

#include <utility>

namespace sorvanta {

ReconnectWatch::ReconnectWatch(CommControl& port, Ticker& ticker, std::function<void()> reconnected)
    : port_(port),
      reconnected_(std::move(reconnected)),
      watch_(ticker, PortWatch::Hooks{
                         // Opened again by someone else: nothing left to watch for.
                         .over = [this] { return port_.PortOpen(); },
                         .device = [this] { return device(); },
                         .take = [this] { return reopen(); },
                     }) {}

void ReconnectWatch::begin() {
    com_port_ = port_.CommPort();
    device_path_ = port_.DevicePath();
    if (device_path_.empty()) {
        return;  // a number that names no device cannot come back
    }
    watch_.begin();
}

std::string ReconnectWatch::device() const {
    if (port_.InBufferCount() > 0) {
        return {};  // the loop takes what came before the pull first
    }
    if (port_.CommPort() != com_port_ || port_.DevicePath() != device_path_) {
        return {};  // the number leads elsewhere now (its alias was removed): not the line that
                    // went
    }
    return device_path_;
}

bool ReconnectWatch::reopen() {
    if (port_.PortOpen(true) != 0) {
        return false;
    }
    watch_.end();
    reconnected_();
    return true;
}

}  // namespace sorvanta
