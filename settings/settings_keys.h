// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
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
}  // namespace settings_key

// Each key the file holds with the text of its value.
using SettingsTexts = std::map<std::string, std::string, std::less<>>;

// The most bytes of a value: a longer one is no value of ours and keeps the start value. The
// comment is cut to its own bound (kMostCommentBytes) instead.
inline constexpr std::size_t kMostValueBytes = 4096;

struct SettingsRead {
    Settings settings;
    // One line for each value that could not be used, naming its key.
    std::vector<std::string> warnings;
    // Why the file as a whole was not read when it is there (what stands in its place is no
    // regular file, it is too large, no INI file, or not to be read): the reason its warning
    // gives. Such a file is left as it is, and never written over. Empty when it was read or
    // there is none.
    std::string refused{};
    // There is no file: the start values, quietly.
    bool missing = false;
};

// The settings a file's texts give over start (the start values): a key the file lacks keeps
// start's value, and so does a value that cannot be used, with a warning naming file and key.
// Keys of no meaning here are left alone. The speed is kept as it stands, as the speed box
// keeps it: a text that is no speed fails when the port is set up. A port is COM<n> or <n>
// (1-32767), or a device path from the root; a data directory an absolute path. No value is
// longer than kMostValueBytes; the comment is put on one line and cut to kMostCommentBytes, with
// a warning.
[[nodiscard]] SettingsRead settings_from_texts(const SettingsTexts& texts, const Settings& start,
                                               std::string_view file);

// The text of every key for the settings: what the file is written with.
[[nodiscard]] SettingsTexts texts_of(const Settings& settings);

}  // namespace sorvanta
