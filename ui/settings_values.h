// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/one_line.h"
#include "core/settings.h"

namespace sorvanta {

// What the Settings window's controls hold, as plain values.
struct SettingsForm {
    std::string dir_path;                              // the directory open in the directory list
    std::string port_text = "COM1";                    // port combo box, as typed
    std::string speed_text = "9600";                   // speed combo box, as typed
    bool date_time = true;                             // "Date/Time"
    bool milli_second = false;                         // "Mili Second"
    std::string comment = "Vartu";                     // "File Comment"
    bool hourly = false;                               // "Hour" selected rather than "Date"
    LineFormat line_format;                            // the line format's four lists
    LineEnd line_end = LineEnd::kCr;                   // the instrument's column: "Line end"
    int skip_lines = 3;                                // "Skip at START"
    std::string request;                               // "Request", as typed
    std::chrono::milliseconds request_interval{1000};  // "Every (s)"

    friend bool operator==(const SettingsForm&, const SettingsForm&) = default;
};

// The controls as the window opens: the layout's values, then the shared settings over them.
// An empty comment leaves the layout's text; "Date/Time" shows whether stamping is on.
[[nodiscard]] SettingsForm settings_form_for(const Settings& settings);

// A port entry is read by its trailing digits: "COM12" is 12, "7" is 7. No trailing digits, or
// a number a port number cannot hold, gives nothing.
[[nodiscard]] std::optional<std::int16_t> port_number(std::string_view entry);

// A port entry that begins as a device server's address does (rfc2217:// or tcp://, in any case,
// spaces around it aside) names a network port: it is read as an address, never by its trailing
// digits (tcp://host:4001 is not COM4001).
[[nodiscard]] bool names_network_port(std::string_view entry);
// The address such an entry gives; nothing when it is none (no port, a port past 65535).
[[nodiscard]] std::optional<NetworkAddress> network_port(std::string_view entry);

// Close: the settings the controls give, over those the window opened with (the comment on one
// line, at most kMostCommentBytes). A port entry that gives no number or address leaves the port
// as it was, and so does a request with an escape that stands for no byte (request_taken) leave
// the request; an address becomes the newest of the recent ports.
[[nodiscard]] Settings settings_from(const SettingsForm& form, const Settings& before);

// Whether Close takes the request as typed: every escape in it stands for bytes.
[[nodiscard]] bool request_taken(const SettingsForm& form);

}  // namespace sorvanta
