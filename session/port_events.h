// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/port.h"
#include "core/settings.h"
#include "core/window_ops.h"

namespace sorvanta {

// The text shown for a line event, or nullopt for a value that is none of the events.
[[nodiscard]] std::optional<std::string_view> port_event_text(LineEvent event);

// A line event of the port: shows "Com<n> : <text>" in the label and beeps for the events that
// have a text; anything else shows nothing. It never touches the acquisition.
void report_port_event(LineEvent event, const Settings& state, WindowOps& window);

// The label's caption for what happened on the port of the settings: "Com<n> : <event>", or
// "<device> : <event>" for a port given by its device path.
[[nodiscard]] std::string port_label_caption(const Settings& state, std::string_view event);

}  // namespace sorvanta
