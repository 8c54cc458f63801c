// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <vector>

#include "tests/support/watched_ticker.h"

namespace sorvanta::test {

// What can wake the event loop on behalf of an object: its children's enabled notifiers and
// running timers. An object that holds none of them sleeps until something else happens, which
// is what "it does not spin" means, without measuring CPU time over a fixed wait.
struct Wakers {
    int notifiers = 0;
    std::vector<std::chrono::milliseconds> timers;  // the running timers' intervals
};

inline Wakers wakers_of(const QObject& object) {
    Wakers wakers;
    for (const QSocketNotifier* notifier : object.findChildren<QSocketNotifier*>()) {
        wakers.notifiers += notifier->isEnabled() ? 1 : 0;
    }
    for (const QTimer* timer : object.findChildren<QTimer*>()) {
        if (timer->isActive()) {
            wakers.timers.push_back(timer->intervalAsDuration());
        }
    }
    return wakers;
}

// The same for an object whose timers come from `ticker`: its notifiers, and the ticker's
// running timers.
inline Wakers wakers_of(const QObject& object, const WatchedTicker& ticker) {
    Wakers wakers = wakers_of(object);
    const auto running = ticker.running();
    wakers.timers.insert(wakers.timers.end(), running.begin(), running.end());
    return wakers;
}

// Delivers every event already posted (queued calls among them), so that an event that would
// come has come.
inline void deliver_posted_events() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace sorvanta::test
