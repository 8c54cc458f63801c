// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/reconnect_watch.h"

#include <algorithm>
#include <utility>

namespace sorvanta {

ReconnectWatch::ReconnectWatch(Port& port, Ticker& ticker, Hooks hooks)
    : port_(port),
      hooks_(std::move(hooks)),
      watch_(ticker, PortWatch::Hooks{
                         // Opened again by someone else: nothing left to watch for.
                         .over = [this] { return port_.is_open(); },
                         .device = [this] { return device(); },
                         .take = [this] { return reopen(); },
                     }),
      retry_timer_(ticker.make_timer([this] { try_again(); })) {}

void ReconnectWatch::begin(const PortConfig& config) {
    config_ = config;
    device_path_ = hooks_.device_of(config.where);
    if (device_path_.empty()) {
        // No device to look for: a device server, tried again.
        trying_ = false;
        retry_after(kFirstWait);
        return;
    }
    watch_.begin();
}

void ReconnectWatch::tried_and_failed(const PortConfig& config) {
    config_ = config;
    retry_after(trying_ ? std::min(wait_ * 2, kLongestWait) : kFirstWait);
    trying_ = false;
}

bool ReconnectWatch::line_up() {
    if (!trying_) {
        return false;
    }
    trying_ = false;
    wait_ = kFirstWait;
    hooks_.reconnected();
    return true;
}

void ReconnectWatch::end() {
    watch_.end();
    retry_timer_->stop();
    trying_ = false;
    wait_ = kFirstWait;
}

std::string ReconnectWatch::device() const {
    if (port_.waiting() > 0) {
        return {};  // the loop takes what came before the pull first
    }
    if (hooks_.device_of(config_.where) != device_path_) {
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
    hooks_.reopened();
    hooks_.reconnected();
    return true;
}

void ReconnectWatch::retry_after(std::chrono::milliseconds wait) {
    wait_ = wait;
    retry_timer_->start(wait_);
}

void ReconnectWatch::try_again() {
    retry_timer_->stop();
    if (port_.waiting() > 0) {
        // The loop takes what came before the link went first: opening would discard it.
        retry_timer_->start(kLookInterval);
        return;
    }
    ++tries_;
    if (const PortError refused = port_.open(config_)) {
        // Refused at once (a config it cannot take): no line will come up to say so.
        retry_after(std::min(wait_ * 2, kLongestWait));
        return;
    }
    trying_ = true;
    hooks_.reopened();
}

}  // namespace sorvanta
