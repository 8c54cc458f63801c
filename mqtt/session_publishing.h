// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/session_events.h"
#include "core/settings.h"
#include "core/ticker.h"
#include "mqtt/record_publisher.h"

namespace sorvanta {

// A program's publishing beside its session, as the window and the logger both run it: a
// publisher made from the settings when they name a broker and subscribed to the session's
// events; as the settings change at the Setting window's Close, the data directory it reads
// follows, and another port gets a publisher of its own, since the position is the port's.
// What the publisher tells goes to the program's listener.
class SessionPublishing {
  public:
    using Subscribe = std::function<SessionObservers::Subscription(SessionListener&)>;

    // `settings_file` names the positions, with the port. The ticker and the listener must
    // outlive this; so must the session `subscribe` reaches.
    SessionPublishing(Ticker& ticker, PublisherListener& listener, Subscribe subscribe,
                      std::string settings_file);
    // Stops listening first, then keeps the position of what the broker took.
    ~SessionPublishing();
    SessionPublishing(const SessionPublishing&) = delete;
    SessionPublishing& operator=(const SessionPublishing&) = delete;

    // Publishing as the settings say: nothing when they name no broker. What the user is to be
    // told when it cannot begin (a credentials file refused, the position held by another
    // program); the records go on into the data files all the same.
    [[nodiscard]] std::optional<Message> start(const Settings& settings);

    // The settings the session has from now on. Another data directory is published from its
    // end; another port, or other publishing settings, get a new publisher (a new port's from
    // the directory's end, as the records written meanwhile were the other port's); a
    // publisher that could not begin is tried again. Otherwise nothing changes.
    [[nodiscard]] std::optional<Message> follow(const Settings& settings);

    // The publisher, while there is one.
    [[nodiscard]] const RecordPublisher* publisher() const { return publisher_.get(); }
    // Where publishing stands, "Publishing to plant.example: 0 behind"; empty while nothing is
    // published.
    [[nodiscard]] std::string state_text() const;

  private:
    [[nodiscard]] std::optional<Message> begin(const Settings& settings, bool resume);
    void end();

    Ticker& ticker_;
    PublisherListener& listener_;
    Subscribe subscribe_;
    std::string settings_file_;
    Settings settings_;  // those published with, or tried
    std::unique_ptr<RecordPublisher> publisher_;
    SessionObservers::Subscription listening_;
};

}  // namespace sorvanta
