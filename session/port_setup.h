// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/comm_control.h"
#include "core/session_events.h"
#include "core/settings.h"

namespace sorvanta {

// The component's settings text for a run: "<speed>,<parity>,<data bits>,<stop bits>", the
// speed text exactly as chosen ("9600,N,8,1", "9600,E,7,1").
[[nodiscard]] std::string port_settings_text(const Settings& state);

// Configures the port from com_port (or port_device, when given), speed and line_format and
// opens it. Every step is attempted even after a failure, except the opening: a line whose
// speed, framing or flow control was refused stays closed, since at its previous settings it
// would make garbage records. The last failure's number is told once (on_failure) as
// "Error : <COM<n>> <number>", with what it means for the device the number leads to below it,
// or as "Error : <<device>> <number>" for a device given by its path. The caller goes on
// whether or not the port opened.
void set_up_port(CommControl& port, const Settings& state, SessionObservers& observers);

// The device a run opens: port_device when given, else where com_port leads.
[[nodiscard]] std::string port_path(const Settings& state);

}  // namespace sorvanta
