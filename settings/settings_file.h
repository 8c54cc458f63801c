// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/session_events.h"
#include "core/settings.h"
#include "settings/settings_keys.h"

// The settings kept between runs: an INI file whose [settings] group holds the keys of
// settings_keys.h. The window reads it at start and writes it at the Setting window's Close;
// the logger without a window reads the same file.
namespace sorvanta {

// sorvanta.conf in the configuration directory ($XDG_CONFIG_HOME/sorvanta, by default
// ~/.config/sorvanta); empty when there is no configuration directory.
[[nodiscard]] std::string settings_file_path();

// The most bytes a settings file holds: a larger one is not read at all.
inline constexpr std::size_t kSettingsFileMostBytes = std::size_t{1} << 20;

// The settings the file at path gives over start (the start values). A missing file gives start
// as it is; a file that cannot be read (no regular file, past kSettingsFileMostBytes, no INI
// file) gives start, one warning and why it was refused; each value that cannot be used keeps
// its start value, with a warning naming its key. Nothing waits (a FIFO in its place is
// refused). Never fails otherwise.
[[nodiscard]] SettingsRead read_settings_file(const std::string& path, const Settings& start);

// Writes every key of settings into the file's [settings] group, making its directory when
// missing and leaving other groups and keys as they are. The file is replaced whole, so a
// reader never sees half of it. 0, or the failure number (an errno value).
[[nodiscard]] int write_settings_file(const std::string& path, const Settings& settings);

// The Setting window's Close: the settings written to the file at path; what the user is to be
// told when that fails ("Unable to save the settings to <path>.  <n>"), nothing otherwise. A file
// refused when it was read at start (refused_at_start: why, as SettingsRead::unreadable gives it)
// is not written at all, and the user is told so.
[[nodiscard]] std::optional<Message> save_settings(const Settings& settings,
                                                   const std::string& path = settings_file_path(),
                                                   const std::string& refused_at_start = {});

}  // namespace sorvanta
