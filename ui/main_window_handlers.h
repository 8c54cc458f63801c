// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/session_events.h"
#include "core/settings.h"

namespace sorvanta {

class WindowView;

// Which of the main window's buttons can be pressed. STOP never is disabled.
struct ButtonEnables {
    bool start = true;
    bool stop = true;
    bool setting = true;
    bool end = true;
    bool send = false;

    friend bool operator==(const ButtonEnables&, const ButtonEnables&) = default;
};

// While a run is going on only STOP (and the hidden Send) can be pressed.
[[nodiscard]] ButtonEnables button_enables(bool running);

// Status panel 2: "COM1/9600", and the line format after it when that is not 8N1:
// "COM1/9600 7E1"; a device server's "host:4001/19200 7E1" for RFC 2217, and "host:4001" alone
// for a plain TCP stream, the address cut short from the left when it is long.
[[nodiscard]] std::string port_panel_text(const Settings& settings);
// Status panel 2's tooltip: the flow control; a device server's whole address before it (alone
// for a plain TCP stream).
[[nodiscard]] std::string port_panel_tip(const Settings& settings);

// Status panel 3: "Wait...", "Initialize...", "RcvData...", "Stop...".
[[nodiscard]] std::string_view phase_panel_text(SessionPhase phase);

// The status panels as the window opens: the data directory, the port, "Wait...".
void main_window_load(const Settings& settings, WindowView& window);

// The Settings window's Close: the data file and the port on the main window.
void show_settings_closed(const Settings& settings, const std::string& data_file,
                          WindowView& window);

}  // namespace sorvanta
