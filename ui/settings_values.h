// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/one_line.h"

namespace sorvanta {

// What the Settings window's controls hold, as plain values.
struct SettingsForm {
    std::string dir_path;             // the directory open in the directory list
    std::string port_text = "COM1";   // port combo box, as typed
    std::string speed_text = "9600";  // speed combo box, as typed
    bool date_time = true;            // "Date/Time"
    bool milli_second = false;        // "Mili Second"
    std::string comment = "Vartu";    // "File Comment"
    bool hourly = false;              // "Hour" selected rather than "Date"
    LineFormat line_format;           // the line format's four lists

    friend bool operator==(const SettingsForm&, const SettingsForm&) = default;
};

// The controls as the window opens: the layout's values, then the shared settings over them.
// An empty comment leaves the layout's text; "Date/Time" shows whether stamping is on.
[[nodiscard]] SettingsForm settings_form_for(const Settings& settings);

// A port entry is read by its trailing digits: "COM12" is 12, "7" is 7. No trailing digits, or
// a number a port number cannot hold, gives nothing.
[[nodiscard]] std::optional<std::int16_t> port_number(std::string_view entry);

// Close: the settings the controls give, over those the window opened with (the comment on one
// line, at most kMostCommentBytes). A port entry that gives no number leaves the port as it was.
[[nodiscard]] Settings settings_from(const SettingsForm& form, const Settings& before);

}  // namespace sorvanta
