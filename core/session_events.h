// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "core/observers.h"
#include "core/port.h"

namespace sorvanta {

// Where a session is in its run.
enum class SessionPhase {
    kIdle,          // no run yet
    kInitializing,  // START: the port is set up, the line synchronised
    kReceiving,     // every line a record
    kStopped,       // STOP ended the run
};

// A record as it completes. The views are valid only during the call.
struct RecordEvent {
    std::string_view text;   // the record as written and shown: the stamp, "," and the line
    std::string_view stamp;  // the stamp alone; empty when records carry none
    LocalTime line_ended;    // when its line end was taken
    // The data file it went to; empty when it was not written (the first record of the
    // program, or one kept for a later try).
    std::string_view data_file = {};

    // The line without its stamp.
    [[nodiscard]] std::string_view line() const {
        return stamp.empty() ? text : text.substr(stamp.size() + 1);
    }
};

// Something that happened on the port during a run.
struct PortEvent {
    enum class Kind { kLineEvent, kReconnected, kCleared };
    Kind kind = Kind::kLineEvent;
    LineEvent line_event = LineEvent::kHangUp;  // for kLineEvent
};

// What a message box says: the message itself, and below it, in plain words, what it means
// and what to do about it. A message alone converts, for the failures that need no more.
struct Message {
    // Not explicit: a message alone has no informative text.
    Message(std::string message, std::string informative_text = {})
        : text(std::move(message)), informative(std::move(informative_text)) {}
    std::string text;         // "Error : <COM1> 13"
    std::string informative;  // empty when the message says it all
    friend bool operator==(const Message&, const Message&) = default;
};

// What a session tells whoever shows or forwards its work: the window, the logger's output,
// the trend, the outputs. Every call comes on the session's thread; a listener that has nothing
// to do for an event leaves it as it is.
class SessionListener {
  public:
    virtual ~SessionListener() = default;
    virtual void on_phase(SessionPhase /*phase*/) {}
    virtual void on_record(const RecordEvent& /*record*/) {}
    virtual void on_data_file_made(std::string_view /*path*/) {}
    virtual void on_port_event(const PortEvent& /*event*/) {}
    // A failure the user must be told of, with its advice.
    virtual void on_failure(const Message& /*message*/) {}
    // Records kept for a later try (not yet in a data file), and those rescued at END.
    virtual void on_kept(std::size_t /*kept_records*/) {}
};

using SessionObservers = Observers<SessionListener>;

}  // namespace sorvanta
