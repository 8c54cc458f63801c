// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_settings.h"

#include "acquisition/rescue_file.h"
#include "session/settings_file.h"
#include "ui/data_directory.h"

namespace sorvanta {

// Builds the start values with save_path set first, since read_settings_file gets them as its
// base; the warnings it returns go to standard error one by one.
kvtm37_def start_settings(bool read_file) {
    kvtm37_def start;
    start.save_path = program_data_directory();
    if (!read_file) {
        return start;
    }
    const SettingsRead read = read_settings_file(settings_file_path(), start);
    for (const std::string& warning : read.warnings) {
        write_standard_error(warning);
    }
    return read.settings;
}

}  // namespace sorvanta
