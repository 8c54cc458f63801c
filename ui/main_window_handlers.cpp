// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window_handlers.h"

#include <variant>

#include "core/texts.h"
#include "net/network_address.h"
#include "ui/window_view.h"

namespace sorvanta {

// Turns the run state and the settings into what the main window shows: button states, and panel
// texts handed to WindowOps. Nothing is kept between calls, so the caller passes the current
// settings each time. Opening the window and closing Settings build the port text through the same
// function, so both show it alike.
ButtonEnables button_enables(bool running) {
    if (running) {
        return ButtonEnables{
            .start = false, .stop = true, .setting = false, .end = false, .send = true};
    }
    return ButtonEnables{};
}

namespace {
// A device server's address as panel 2 shows it: host:port, its beginning cut off past
// kMostPanelAddress characters, the end (the port and the name's distinctive part) kept.
constexpr std::size_t kMostPanelAddress = 28;
constexpr std::string_view kCutOff = "\xE2\x80\xA6";  // "…"

std::string panel_address(const NetworkAddress& address) {
    std::string whole = short_address_text(address);
    if (whole.size() <= kMostPanelAddress) {
        return whole;
    }
    return std::string(kCutOff) + whole.substr(whole.size() - (kMostPanelAddress - 1));
}
}  // namespace

std::string port_panel_text(const Settings& settings) {
    const auto* address = std::get_if<NetworkAddress>(&settings.port);
    // A plain TCP stream's line settings are the device server's own: the panel names none.
    if (address != nullptr && address->scheme == kTcpScheme) {
        return panel_address(*address);
    }
    // COM1/9600 for the start values; what differs from them follows, in one order.
    std::string text =
        (address != nullptr ? panel_address(*address) : text::port_name(settings.port)) + "/" +
        settings.speed;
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
    const auto* address = std::get_if<NetworkAddress>(&settings.port);
    if (address == nullptr) {
        return text::flow_control_tip(settings.line_format.flow_control);
    }
    // The panel may show the address cut short.
    if (address->scheme == kTcpScheme) {
        return address_text(*address);
    }
    return address_text(*address) + "\n" +
           text::flow_control_tip(settings.line_format.flow_control);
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
