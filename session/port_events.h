// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/comm_control.h"
#include "core/settings.h"
#include "core/window_ops.h"

namespace sorvanta {

// The text shown for a port event code, or nullopt for codes that are not reported (the
// receive and send notifications, 1005, anything unknown).
[[nodiscard]] std::optional<std::string_view> port_event_text(int code);

// OnComm of the port: shows "Com<com_port> : <text>" in the label and beeps for the codes that
// have a text; anything else shows nothing. It never touches the acquisition.
void report_port_event(const CommControl& port, const Settings& state, WindowOps& window);

// The label's caption for what happened on the port of the settings: "Com<com_port> : <event>",
// or "<port_device> : <event>" for a port given by its device path.
[[nodiscard]] std::string port_label_caption(const Settings& state, std::string_view event);

}  // namespace sorvanta
