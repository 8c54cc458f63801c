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
inline constexpr std::string_view kPort = "port";    // COM6, 6, /dev/..., rfc2217://host:4001
inline constexpr std::string_view kSpeed = "speed";  // the speed text
inline constexpr std::string_view kDataBits = "data_bits";                    // 5 to 8
inline constexpr std::string_view kParity = "parity";                         // none, even, ...
inline constexpr std::string_view kStopBits = "stop_bits";                    // 1, 2
inline constexpr std::string_view kFlowControl = "flow_control";              // none, rts_cts, ...
inline constexpr std::string_view kStampDateTime = "stamp_date_time";         // true, false
inline constexpr std::string_view kStampMilliseconds = "stamp_milliseconds";  // true, false
inline constexpr std::string_view kHourlyFiles = "hourly_files";              // true, false
inline constexpr std::string_view kDataDirectory = "data_directory";          // an absolute path
inline constexpr std::string_view kComment = "comment";                       // any text
inline constexpr std::string_view kLineEnd = "line_end";                      // cr, lf, cr_or_lf
inline constexpr std::string_view kSkipLines = "skip_lines";                  // 0 to 9
inline constexpr std::string_view kRequest = "request";                       // SI\r\n, \eP
inline constexpr std::string_view kRequestInterval = "request_interval";      // seconds, 0.2
// The network ports chosen before, newest first, between spaces.
inline constexpr std::string_view kRecentPorts = "recent_ports";
// And the publishing keys, mqtt_broker to mqtt_version: mqtt/mqtt_settings.h.
}  // namespace settings_key

// Whether a key's value in the file is its text exactly as written, backslashes, ';' and ','
// included, unless it stands in double quotes; the program writes such a value in double quotes
// always. The request is one: its escapes (\r, \x1B) are its own, not the file's, so a hand-
// written request=SI\r\n means what it says.
[[nodiscard]] bool written_as_is(std::string_view key);

// Each key the file holds with the text of its value.
using SettingsTexts = std::map<std::string, std::string, std::less<>>;

// The most bytes of a value: a longer one is no value of ours and keeps the start value. The
// comment is cut to its own bound (kMostCommentBytes) instead.
inline constexpr std::size_t kMostValueBytes = 4096;

// A value of the file that could not be used: its key, its value as the file has it (on one
// line), what the key takes, and the value used instead.
struct UnusableSetting {
    std::string key;
    std::string value;
    std::string expected;
    std::string used;
    friend bool operator==(const UnusableSetting&, const UnusableSetting&) = default;
};

struct SettingsRead {
    Settings settings;
    // One line for each value that could not be used, naming its key.
    std::vector<std::string> warnings;
    // The same values, for the box at start.
    std::vector<UnusableSetting> unusable = {};
    // Why the file could not be read at all (its start values used) when it is there: what
    // stands in its place is no regular file, it is too large, no INI file, or not to be read.
    // Such a file is left as it is, and never written over. Empty when it could be read, or
    // there is none.
    std::string unreadable = {};
    // There is no file: the start values, quietly.
    bool missing = false;
};

// The settings a file's texts give over start (the start values): a key the file lacks keeps
// start's value, and so does a value that cannot be used, with a warning naming file and key.
// Keys of no meaning here are left alone. The speed is kept as it stands, as the speed box
// keeps it: a text that is no speed fails when the port is set up. A port is COM<n> or <n>
// (1-32767), a device path from the root, or a device server's network address; a text that
// begins as an address does is one or no port at all, never a COM number read from its digits.
// The recent ports are at most kRecentPortsKept addresses; a data directory is an absolute path.
// No value is longer than kMostValueBytes; the comment is put on one line and cut to
// kMostCommentBytes, with a warning.
[[nodiscard]] SettingsRead settings_from_texts(const SettingsTexts& texts, const Settings& start,
                                               std::string_view file);

// The text of every key for the settings: what the file is written with (recent_ports only when
// there are some).
[[nodiscard]] SettingsTexts texts_of(const Settings& settings);

}  // namespace sorvanta
