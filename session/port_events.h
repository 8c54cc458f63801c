// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/comm_control.h"
#include "core/session_events.h"
#include "core/settings.h"

namespace sorvanta {

// The text shown for a port event code, or nullopt for codes that are not reported (the
// receive and send notifications, 1005, anything unknown).
[[nodiscard]] std::optional<std::string_view> port_event_text(int code);

// A port event of the port the settings name now.
[[nodiscard]] PortEvent port_event(PortEvent::Kind kind, const Settings& state,
                                   LineEvent line_event = LineEvent::kHangUp);

// OnComm of the port: tells the event of a code that has a text (a kLineEvent of the port the
// settings name now, even if they changed it since the port was opened); anything else tells
// nothing. Returns whether it told. It never touches the acquisition.
bool report_port_event(int code, const Settings& state, SessionObservers& observers);

// The line-event label's caption for an event: "Com<com_port> : <what happened>", or
// "<port_device> : <what happened>" for a port given by its device path; "." once cleared.
[[nodiscard]] std::string port_event_caption(const PortEvent& event);

// The label's caption for what happened on the port of the settings: "Com<com_port> : <event>",
// or "<port_device> : <event>" for a port given by its device path.
[[nodiscard]] std::string port_label_caption(const Settings& state, std::string_view event);

}  // namespace sorvanta
