#include "ui/main_window_handlers.h"

namespace sorvanta {

namespace {
constexpr int kPathPanel = 1;
constexpr int kPortPanel = 2;
constexpr int kPhasePanel = 3;
}  // namespace

ButtonEnables button_enables(const kvtm37_def& state) {
    if (state.stop_flag == kFalse) {
        return ButtonEnables{
            .start = false, .stop = true, .setting = false, .end = false, .send = true};
    }
    return ButtonEnables{};
}

std::string port_panel_text(const kvtm37_def& state) {
    return "COM" + std::to_string(state.com_port) + "/" + state.baud_rate;
}

void main_window_load(kvtm37_def& state, WindowOps& window, const std::string& program_dir) {
    state.save_path = program_dir;
    state.com_port = 1;
    state.baud_rate = "9600";
    window.set_status_panel(kPathPanel, state.save_path);
    window.set_status_panel(kPortPanel, port_panel_text(state));
    window.set_status_panel(kPhasePanel, "Wait...");
    state.stop_flag = kTrue;
    state.flg_hour = 0;
}

void timer_ticked(kvtm37_def& state) {
    state.tim_flag = kTrue;
}

}  // namespace sorvanta
