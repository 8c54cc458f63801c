// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/local_time.h"
#include "core/observers.h"
#include "core/port.h"

namespace sorvanta {

// Where a session is in its run. A session starts Idle; that phase is never told.
enum class SessionPhase {
    kIdle,          // no run yet
    kInitializing,  // START: the port is set up, the line synchronised
    kReceiving,     // every line a record; told at the start of each run's records
    kStopped,       // STOP ended the run
};

// What became of a record besides being shown.
enum class RecordFate {
    kWritten,  // in its data file
    kKept,     // its data file did not take it: kept for a later try (or the rescue file)
};

// A record as it completes. The views are valid only during the call.
struct RecordEvent {
    std::string_view text = {};   // the record as written and shown: the stamp, "," and the line
    std::string_view stamp = {};  // the stamp alone; empty when records carry none
    LocalTime line_ended = {};    // when its line end was taken
    // The moment the record stands for: the time its stamp shows, to the stamp's precision
    // (millisecond 0 for a stamp without milliseconds), taken at the line's first character;
    // line_ended for a record without a stamp.
    LocalTime at = {};
    RecordFate fate = RecordFate::kWritten;
    std::string_view data_file = {};  // the data file it went to; empty unless kWritten

    // The line without its stamp.
    [[nodiscard]] std::string_view line() const {
        return stamp.empty() ? text : text.substr(stamp.size() + 1);
    }
};

// Something that happened on the port during a run. The views are valid only during the call.
struct PortEvent {
    enum class Kind {
        kLineEvent,       // a line error or the disconnection (line_event)
        kReconnected,     // the port that went away during the run is open again
        kConnected,       // the port that was not there at START has appeared and is open
        kCleared,         // a run opened the port again: the disconnection told last holds no more
        kRequestNotSent,  // the port refused the request to the instrument (once for a spell)
    };
    Kind kind = Kind::kLineEvent;
    LineEvent line_event = LineEvent::kHangUp;  // for kLineEvent
    // The port as the settings name it now (they may have changed since it was opened).
    PortLocation port = ComPort{};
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

// At END: what became of the records still kept, which no data file took. The views are valid
// only during the call.
struct RescueEvent {
    std::size_t rescued = 0;       // whole in the rescue file
    std::size_t lost = 0;          // that did not get there
    std::string_view path = {};    // the rescue file; empty when none holds anything
    std::string_view report = {};  // the one line that says so, for standard error
};

// What a session tells whoever shows or forwards its work: the window, the logger's output,
// the trend, the outputs. Every call comes on the session's thread; a listener that has nothing
// to do for an event leaves it as it is.
class SessionListener {
  public:
    virtual ~SessionListener() = default;
    virtual void on_phase(SessionPhase /*phase*/) {}
    // Each record once it has been written (or kept).
    virtual void on_record(const RecordEvent& /*record*/) {}
    // A data file that was not there is being made for a record: told before it is made, whether
    // or not that then succeeds.
    virtual void on_data_file_made(std::string_view /*path*/) {}
    virtual void on_port_event(const PortEvent& /*event*/) {}
    // A failure the user must be told of, with its advice. The data files tell one for a spell
    // of the same failure, and none at END.
    virtual void on_failure(const Message& /*message*/) {}
    // The data files' failure told last still holds, and its informative text says more now
    // (the records kept meanwhile): told whenever that text changes. A listener that tells a
    // failure once (a line on standard error) leaves it.
    virtual void on_failure_changed(const Message& /*message*/) {}
    // The data files' failure told last is over: records reach their files again, and with them
    // `written` records that had been kept.
    virtual void on_failure_over(const Message& /*message*/, std::size_t /*written*/) {}
    // At END, when records were still kept: once, after their last try.
    virtual void on_rescued(const RescueEvent& /*rescue*/) {}
};

using SessionObservers = Observers<SessionListener>;

// The line byte for byte, for whoever watches it (the line monitor): the bytes as the record
// assembly takes them from the port, with the time they reached it; the bytes sent; and the
// port's events where they fell among the bytes. Told only while someone watches, so the record
// path pays nothing for it otherwise. Every call comes on the session's thread; the views are
// valid only during the call.
class LineListener {
  public:
    virtual ~LineListener() = default;
    virtual void on_received(std::string_view /*bytes*/, LocalTime /*arrived*/) {}
    virtual void on_sent(std::string_view /*bytes*/, LocalTime /*sent*/) {}
    // A line error or the disconnection after the bytes received before it; the port opened
    // again before the first bytes after it.
    virtual void on_line_event(const PortEvent& /*event*/, LocalTime /*at*/) {}
};

using LineObservers = Observers<LineListener>;

}  // namespace sorvanta
