// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace sorvanta {

// Polls for a device path on a repeating timer and hands the device to the owner's take hook. A
// look asks over, then device, then checks the path; a successful take ends the watch, a refused
// one keeps it running.
PortWatch::PortWatch(Ticker& ticker, Hooks hooks)
    : hooks_(std::move(hooks)), timer_(ticker.make_timer([this] { look(); })) {}

bool PortWatch::there(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool PortWatch::take_or_watch() {
    const std::string path = hooks_.device();
    if (!there(path)) {
        seen_ = false;
        begin();
        return false;
    }
    take(path);
    return true;
}

void PortWatch::begin() {
    // A running timer is left alone: restarting it would put the next look off by a whole
    // interval.
    if (!timer_->active()) {
        timer_->start(kLookInterval);
    }
}

void PortWatch::end() {
    timer_->stop();
}

void PortWatch::look() {
    ++looks_;
    if (hooks_.over && hooks_.over()) {
        end();
        return;
    }
    const std::string path = hooks_.device();
    if (path.empty()) {
        return;
    }
    if (!there(path)) {
        seen_ = false;
        return;
    }
    // Without access, the first look only sets seen_; the second goes on to take().
    if (::access(path.c_str(), R_OK | W_OK) != 0 && !seen_) {
        seen_ = true;
        return;
    }
    take(path);
}

void PortWatch::take(const std::string& path) {
    if (hooks_.take()) {
        end();
        return;
    }
    // Gone again meanwhile: it gets its one more look when it comes back.
    if (!there(path)) {
        seen_ = false;
    }
    begin();
}

}  // namespace sorvanta
