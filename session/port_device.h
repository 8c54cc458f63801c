// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "acquisition/kvtm37_def.h"
#include "acquisition/window_ops.h"
#include "session/port_directory.h"

namespace sorvanta {

// The settings with a device path given instead of a COM number (port_device, from the settings
// file) turned into a COM number, as the Setting window's Close gives one to a device chosen
// from its port list: the number an alias already gives the device, else a new alias. The
// devices present lend it their readable name. When no number can be given, the window is told
// and the port stays as it was. port_device is empty afterwards.
[[nodiscard]] kvtm37_def with_com_number(kvtm37_def settings, WindowOps& window,
                                         const PortDirectory& ports = PortDirectory());

}  // namespace sorvanta
