// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/record_event.h"

namespace sorvanta {

// What a window asks of an acquisition session: the buttons, the settings, the hidden Send, and
// the records for any view besides the display. What the session shows comes back through the
// window's operations (WindowOps): records, the phase, a data file made, port events, messages.
class SessionControl {
  public:
    using RecordView = std::function<void(const RecordEvent&)>;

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

    // Each record as it completes goes to every view, in the order they were added. Returns
    // the number that removes the view again.
    virtual int add_record_view(RecordView view) = 0;
    virtual void remove_record_view(int view) = 0;
};

}  // namespace sorvanta
