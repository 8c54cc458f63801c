// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/start_settings.h"

#include "acquisition/rescue_file.h"
#include "settings/data_directory.h"
#include "settings/settings_file.h"

namespace sorvanta {

// Builds the settings in force at start. start_settings is read_start_settings with the warnings
// and refusal dropped from its return value, so either call prints the same lines on standard
// error.
Settings start_settings(bool read_file) {
    return read_start_settings(read_file).settings;
}

SettingsRead read_start_settings(bool read_file) {
    Settings start;
    // Set before the file is read, because start is the base handed to read_settings_file.
    start.data_directory = program_data_directory();
    if (!read_file) {
        return {start, {}};
    }
    SettingsRead read = read_settings_file(settings_file_path(), start);
    for (const std::string& warning : read.warnings) {
        write_standard_error(warning);
    }
    return read;
}

}  // namespace sorvanta
