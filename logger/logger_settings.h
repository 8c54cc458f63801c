// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "logger/logger_command_line.h"
#include "settings/settings_keys.h"

namespace sorvanta {

// Where the logger's settings come from besides its command line.
struct SettingsSources {
    // The window's settings file, read when --settings names none.
    std::string default_file;
    // Reads a settings file over the start values: a missing file gives them as they are.
    std::function<SettingsRead(const std::string& path, const Settings& start)> read_file;
    // The data directory when neither the file nor --data-directory gives one: the one the
    // window starts with.
    std::function<std::string()> default_data_directory;
};

// What the logger starts with: the settings, or none when it cannot start at all.
struct LoggerStart {
    std::optional<Settings> settings;
    std::string settings_file;  // the file read (or that would be), which names what it keeps
    // For standard error: the values that could not be used, or why it cannot start.
    std::vector<std::string> lines;
};

// The start values, the settings file over them and the options over that. The logger cannot
// start when the file --settings names is missing or refused (not a regular file, too large, no
// INI file; the window's own file, missing or refused, gives the start values) or when the data
// directory is not there and cannot be made, with its parents. A comment past its bound is cut,
// with a line that says so.
[[nodiscard]] LoggerStart logger_start(const LoggerOptions& options,
                                       const SettingsSources& sources);

// This user's: the window's settings file and the directory its data goes to at first.
[[nodiscard]] SettingsSources users_settings_sources();

}  // namespace sorvanta
