#include "ui/main_window_handlers.h"

#include "acquisition/texts.h"

namespace sorvanta {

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

void main_window_load(kvtm37_def& state, WindowOps& window, const std::string& data_dir) {
    state.save_path = data_dir;
    state.com_port = 1;
    state.baud_rate = "9600";
    window.set_status_panel(StatusPanel::kPath, state.save_path);
    window.set_status_panel(StatusPanel::kPort, port_panel_text(state));
    window.set_status_panel(StatusPanel::kPhase, text::kWaiting);
    state.stop_flag = kTrue;
    state.flg_hour = 0;
}

}  // namespace sorvanta
