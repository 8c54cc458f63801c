// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/port.h"
#include "core/session_events.h"
#include "core/settings.h"

namespace sorvanta {

// The text shown for a line event, or nullopt for a value that is none of the events.
[[nodiscard]] std::optional<std::string_view> port_event_text(LineEvent event);

// A port event of the port the settings name now.
[[nodiscard]] PortEvent port_event(PortEvent::Kind kind, const Settings& state,
                                   LineEvent line_event = LineEvent::kHangUp);

// A line event of the port: tells it when it has a text (a kLineEvent of the port the settings
// name now, even if they changed it since the port was opened); anything else tells nothing.
// Returns whether it told. It never touches the acquisition.
bool report_port_event(LineEvent event, const Settings& state, SessionObservers& observers);

// The line-event label's caption for an event: "Com<n> : <what happened>", or
// "<device> : <what happened>" for a port given by its device path, "host:4001 : <what
// happened>" for a device server's; "." once cleared.
[[nodiscard]] std::string port_event_caption(const PortEvent& event);

// Whether the event sounds the beep: a line event, or a request not sent. Coming back, or the
// disconnection no longer holding, is no alarm.
[[nodiscard]] bool is_alarm(const PortEvent& event);

// The label's caption for what happened on the port of the settings: "Com<n> : <event>", or
// "<device> : <event>" for a port given by its device path.
[[nodiscard]] std::string port_label_caption(const Settings& state, std::string_view event);

}  // namespace sorvanta
