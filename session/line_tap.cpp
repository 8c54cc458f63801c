// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/line_tap.h"

#include <utility>

namespace sorvanta {

// Stands between the session's port and its users, handing calls on to the port and telling the
// line's watchers what passes. The order of bytes and events is kept by a running count of bytes
// read: an event is marked with the count at which the bytes ahead of it will have been taken, and
// read() tells it once that count is reached. Opening, closing and discarding first tell the
// events still held.
LineTap::LineTap(Port& port, Clock clock) : port_(port), clock_(std::move(clock)) {}

void LineTap::event(const PortEvent& event) {
    if (!watched()) {
        return;
    }
    const std::size_t waiting = port_.waiting();
    if (waiting == 0 && pending_.empty()) {
        observers_.tell(&LineListener::on_line_event, event, clock_());
        return;
    }
    // With 100 bytes taken and 20 waiting, the event is told by the read that brings the count to
    // 120, under the time noted here. An event behind held ones queues even when nothing waits, so
    // it cannot overtake them.
    pending_.push_back(Pending{.event = event, .at = clock_(), .after = taken_ + waiting});
}

Received LineTap::read(std::size_t most) {
    Received taken = port_.read(most);
    taken_ += taken.bytes.size();
    if (!taken.bytes.empty() && watched()) {
        observers_.tell(&LineListener::on_received, std::string_view(taken.bytes), taken.arrived);
    }
    if (!pending_.empty() && pending_.front().after <= taken_) {
        std::size_t due = 0;
        while (due < pending_.size() && pending_[due].after <= taken_) {
            ++due;
        }
        const std::vector<Pending> told(pending_.begin(),
                                        pending_.begin() + static_cast<std::ptrdiff_t>(due));
        // Removed before the telling, so a listener that calls back into the tap cannot have these
        // events told twice.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(due));
        for (const Pending& pending : told) {
            observers_.tell(&LineListener::on_line_event, pending.event, pending.at);
        }
    }
    return taken;
}

void LineTap::tell_pending() {
    const std::vector<Pending> told = std::exchange(pending_, {});
    for (const Pending& pending : told) {
        observers_.tell(&LineListener::on_line_event, pending.event, pending.at);
    }
}

PortError LineTap::open(const PortConfig& config) {
    tell_pending();
    return port_.open(config);
}

void LineTap::close() {
    tell_pending();
    port_.close();
}

void LineTap::discard() {
    tell_pending();
    port_.discard();
}

PortError LineTap::write(std::string_view bytes) {
    const PortError failure = port_.write(bytes);
    if (!failure && !bytes.empty() && watched()) {
        observers_.tell(&LineListener::on_sent, bytes, clock_());
    }
    return failure;
}

}  // namespace sorvanta
