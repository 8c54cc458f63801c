// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window_handlers.h"

#include "core/texts.h"
#include "ui/window_view.h"

namespace sorvanta {

ButtonEnables button_enables(bool running) {
    if (running) {
        return ButtonEnables{
            .start = false, .stop = true, .setting = false, .end = false, .send = true};
    }
    return ButtonEnables{};
}

std::string port_panel_text(const Settings& settings) {
    // COM1/9600 for the start values; what differs from them follows, in one order.
    std::string text = text::port_name(settings.port) + "/" + settings.speed;
    const LineFormat& format = settings.line_format;
    if (format.data_bits != 8 || format.parity != Parity::kNone || format.stop_bits != 1) {
        text += ' ' + format_text(format);
    }
    if (const std::string_view end = text::line_end_panel_text(settings.line_end); !end.empty()) {
        text += ' ';
        text += end;
    }
    return text;
}

std::string port_panel_tip(const Settings& settings) {
    return text::flow_control_tip(settings.line_format.flow_control);
}

std::string_view phase_panel_text(SessionPhase phase) {
    switch (phase) {
        case SessionPhase::kInitializing:
            return text::kInitializing;
        case SessionPhase::kReceiving:
            return text::kReceiving;
        case SessionPhase::kStopped:
            return text::kStopped;
        case SessionPhase::kIdle:
            break;
    }
    return text::kWaiting;
}

void main_window_load(const Settings& settings, WindowView& window) {
    window.set_status_panel(StatusPanel::kPath, settings.data_directory);
    window.set_status_panel(StatusPanel::kPort, port_panel_text(settings));
    window.set_status_panel(StatusPanel::kPhase, phase_panel_text(SessionPhase::kIdle));
}

void show_settings_closed(const Settings& settings, const std::string& data_file,
                          WindowView& window) {
    window.set_status_panel(StatusPanel::kPath, data_file);
    window.set_status_panel(StatusPanel::kPort, port_panel_text(settings));
}

}  // namespace sorvanta
