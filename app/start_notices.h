// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session_events.h"
#include "settings/settings_keys.h"

// What the window tells in boxes as it starts, besides standard error: a user who starts it
// from the menu sees no standard error.
namespace sorvanta {

// The settings file's complaints in one box: each key with its value that could not be used and
// the value used instead, or that the file could not be read at all. Nothing when it had none.
[[nodiscard]] std::optional<Message> settings_notice(const SettingsRead& read,
                                                     std::string_view path);

// The rescue files in `directory` (kept-*.txt, made at an END whose records no data file took)
// that no start has named yet, oldest first, as paths; from now on they count as named. What
// was named is kept in the directory's file kNamedList, the names one a line.
[[nodiscard]] std::vector<std::string> rescue_files_not_named(const std::string& directory);
inline constexpr std::string_view kNamedList = ".named-at-start";

// The box naming those rescue files; nothing when there are none.
[[nodiscard]] std::optional<Message> rescue_notice(const std::vector<std::string>& paths);

}  // namespace sorvanta
