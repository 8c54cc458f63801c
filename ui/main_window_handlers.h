#pragma once

#include <string>

#include "acquisition/kvtm37_def.h"
#include "acquisition/window_ops.h"

namespace sorvanta {

// Which of the main window's buttons can be pressed. STOP never is disabled.
struct ButtonEnables {
    bool start = true;
    bool stop = true;
    bool setting = true;
    bool end = true;
    bool send = false;

    friend bool operator==(const ButtonEnables&, const ButtonEnables&) = default;
};

// While a run is requested or going on only STOP (and the hidden Send) can be pressed.
[[nodiscard]] ButtonEnables button_enables(const kvtm37_def& state);

// Status panel 2: "COM1/9600".
[[nodiscard]] std::string port_panel_text(const kvtm37_def& state);

// The start values: data files in data_dir (see program_data_directory()), COM1 at 9600,
// stopped, daily files; and the status panels that show them.
void main_window_load(kvtm37_def& state, WindowOps& window, const std::string& data_dir);

}  // namespace sorvanta
