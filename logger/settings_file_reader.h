// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "acquisition/kvtm37_def.h"
#include "logger/logger_settings.h"

namespace sorvanta {

// The window's settings file, $XDG_CONFIG_HOME/sorvanta/sorvanta.conf; empty when there is no
// configuration directory.
[[nodiscard]] std::string users_settings_file();

// The [settings] group of an INI file over start: a missing file or key keeps start's value,
// and so does a value that cannot be used, with a warning naming the key.
[[nodiscard]] FileSettings read_settings_file_for_logger(const std::string& path,
                                                         const kvtm37_def& start);

}  // namespace sorvanta
