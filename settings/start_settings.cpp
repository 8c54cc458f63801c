// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/start_settings.h"

#include <utility>

#include "acquisition/rescue_file.h"
#include "settings/settings_file.h"
#include "settings/data_directory.h"

namespace sorvanta {

SettingsRead start_settings_read(bool read_file) {
    Settings start;
    start.data_directory = program_data_directory();
    if (!read_file) {
        SettingsRead starting;
        starting.settings = std::move(start);
        return starting;
    }
    SettingsRead read = read_settings_file(settings_file_path(), start);
    for (const std::string& warning : read.warnings) {
        write_standard_error(warning);
    }
    return read;
}

Settings start_settings(bool read_file) {
    return start_settings_read(read_file).settings;
}

}  // namespace sorvanta
