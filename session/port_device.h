// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "acquisition/kvtm37_def.h"
#include "acquisition/window_ops.h"

namespace sorvanta {

// The settings with a device path given instead of a COM number (port_device, from the settings
// file) turned into a COM number, the way the Setting window's Close gives one to a device
// chosen from its port list: the number an alias in ports_dir already gives the device, else a
// new alias. The devices present under device_root lend the device its readable name. When no
// number can be given, the window is told and the port stays as it was. port_device is empty
// afterwards.
[[nodiscard]] kvtm37_def with_com_number(kvtm37_def settings, WindowOps& window,
                                         const std::string& ports_dir,
                                         const std::string& device_root = "/");

// The same with this user's ports directory.
[[nodiscard]] kvtm37_def with_com_number(kvtm37_def settings, WindowOps& window);

}  // namespace sorvanta
