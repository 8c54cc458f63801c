// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings.h"
#include "settings/settings_keys.h"

namespace sorvanta {

// The settings the window starts with: the start values with data files in the directory
// chosen at start, and over them what the settings file holds, unless read_file is false
// (--default-settings: the file is left alone until the next Close writes it). Each value of
// the file that cannot be used is told in one line on standard error and keeps its start value.
[[nodiscard]] Settings start_settings(bool read_file);
// The same with what the file's reading found unusable, for the box at start, and why the file
// was refused when it was (SettingsRead::refused), which the Setting window's Close is to know:
// such a file is left as it is.
[[nodiscard]] SettingsRead read_start_settings(bool read_file);

}  // namespace sorvanta
