#include "ui/settings_values.h"

#include <charconv>
#include <limits>

#include "ui/main_window_handlers.h"

namespace sorvanta {

SettingsForm settings_form_for(const kvtm37_def& state) {
    SettingsForm form;
    form.dir_path = state.save_path;
    form.port_text = "COM" + std::to_string(state.com_port);
    form.speed_text = state.baud_rate;
    form.date_time = state.flg_datetime == kTrue;
    form.milli_second = state.flg_msec == kTrue;
    if (!state.file_comment.empty()) {
        form.comment = state.file_comment;
    }
    form.hourly = state.flg_hour != 0;
    return form;
}

std::optional<std::int16_t> port_number(std::string_view entry) {
    std::size_t first = entry.size();
    while (first > 0 && entry[first - 1] >= '0' && entry[first - 1] <= '9') {
        --first;
    }
    const std::string_view digits = entry.substr(first);
    if (digits.empty()) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

std::string one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;  // CR LF is one line break
            }
        } else {
            line += text[i];
        }
    }
    return line;
}

void apply_settings(const SettingsForm& form, kvtm37_def& state, WindowOps& main_window) {
    state.save_path = form.dir_path;
    if (const auto port = port_number(form.port_text)) {
        state.com_port = *port;
    }
    state.baud_rate = form.speed_text;
    state.flg_datetime = form.date_time ? kTrue : kFalse;
    state.flg_msec = form.milli_second ? kTrue : kFalse;
    // The comment ends the header line of every new file: a pasted line break would split it.
    state.file_comment = one_line(form.comment);
    main_window.set_status_panel(StatusPanel::kPath, state.data_file);
    main_window.set_status_panel(StatusPanel::kPort, port_panel_text(state));
    state.flg_hour = form.hourly ? 1 : 0;
}

}  // namespace sorvanta
