// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/session_events.h"
#include "core/settings.h"

namespace sorvanta {

// What a window asks of an acquisition session: the buttons, the settings, the hidden Send, and
// what happens, told to the listeners it subscribes (the window itself, the trend): records, the
// phase, a data file made, port events, failures.
class SessionControl {
  public:
    virtual ~SessionControl() = default;

    // START, STOP and END; START and STOP return whether anything changed.
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual void end() = 0;
    // A run is going on: from START to STOP.
    [[nodiscard]] virtual bool running() const = 0;

    [[nodiscard]] virtual const Settings& settings() const = 0;
    // The Settings window's Close hands its settings over whole; the next run uses them.
    virtual void set_settings(const Settings& settings) = 0;
    // The data file chosen for the latest record; empty before the first.
    [[nodiscard]] virtual const std::string& data_file() const = 0;

    // Sends the text to the instrument unchanged; 0 or the failure number.
    virtual int send(std::string_view text) = 0;

    // The listener is told what happens from now on, after those subscribed before it, until
    // the subscription goes. The session must outlive the subscription.
    [[nodiscard]] virtual SessionObservers::Subscription subscribe(SessionListener& listener) = 0;
    // The line byte for byte (the line monitor's), told to the listener until the subscription
    // goes. A session with no line to show gives a subscription that tells nothing.
    [[nodiscard]] virtual LineObservers::Subscription watch_line(LineListener& /*listener*/) {
        return {};
    }
};

}  // namespace sorvanta
