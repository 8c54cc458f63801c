// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

// The settings file's keys and the text of their values, both ways. Plain values: the file
// itself is read and written in settings_file.*.
namespace sorvanta {

// The group that holds the keys: "[settings]".
inline constexpr std::string_view kSettingsGroup = "settings";

namespace settings_key {
inline constexpr std::string_view kPort = "port";                             // COM6, 6, /dev/...
inline constexpr std::string_view kSpeed = "speed";                           // the speed text
inline constexpr std::string_view kDataBits = "data_bits";                    // 7, 8
inline constexpr std::string_view kParity = "parity";                         // none, even, odd
inline constexpr std::string_view kStopBits = "stop_bits";                    // 1, 2
inline constexpr std::string_view kFlowControl = "flow_control";              // none, rts_cts, ...
inline constexpr std::string_view kStampDateTime = "stamp_date_time";         // true, false
inline constexpr std::string_view kStampMilliseconds = "stamp_milliseconds";  // true, false
inline constexpr std::string_view kHourlyFiles = "hourly_files";              // true, false
inline constexpr std::string_view kDataDirectory = "data_directory";          // an absolute path
inline constexpr std::string_view kComment = "comment";                       // any text
// And the publishing keys, mqtt_broker to mqtt_version: mqtt/mqtt_settings.h.
}  // namespace settings_key

// Each key the file holds with the text of its value.
using SettingsTexts = std::map<std::string, std::string, std::less<>>;

struct SettingsRead {
    Settings settings;
    // One line for each value that could not be used, naming its key.
    std::vector<std::string> warnings;
};

// The settings a file's texts give over start (the start values): a key the file lacks keeps
// start's value, and so does a value that cannot be used, with a warning naming file and key.
// Keys of no meaning here are left alone. The speed is kept as it stands, as the speed box
// keeps it: a text that is no speed fails when the port is set up. A port is COM<n> or <n>
// (1-32767), or a device path from the root. The comment is put on one line.
[[nodiscard]] SettingsRead settings_from_texts(const SettingsTexts& texts, const Settings& start,
                                               std::string_view file);

// The text of every key for the settings: what the file is written with.
[[nodiscard]] SettingsTexts texts_of(const Settings& settings);

}  // namespace sorvanta
