// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "core/session_events.h"
#include "core/settings.h"
#include "serial/port_directory.h"

namespace sorvanta {

// The settings with a device path given instead of a COM number (from the settings file)
// turned into a COM number, as the Setting window's Close gives one to a device chosen from its
// port list: the number an alias already gives the device, else a new alias. The devices
// present lend it their readable name. When no number can be given, `failure` says why, for
// the user, and the port is the start value COM1, as before the settings file gave the device.
// A COM number given is left as it is.
[[nodiscard]] Settings with_com_number(Settings settings, std::optional<Message>& failure,
                                       const PortDirectory& ports = PortDirectory());

}  // namespace sorvanta
