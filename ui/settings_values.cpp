// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings_values.h"

#include <charconv>
#include <limits>

#include "core/escapes.h"
#include "core/texts.h"
#include "net/network_address.h"

namespace sorvanta {

namespace {
// Turns stored settings into the plain values of a form and back. On the way back the earlier
// settings are the base and the form's values go over them, so a port or request that cannot be
// read keeps its earlier value. A port entry is tested for a network scheme first, and only an
// entry without one is read by its trailing digits.
std::string_view without_spaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}  // namespace

SettingsForm settings_form_for(const Settings& settings) {
    SettingsForm form;
    form.dir_path = settings.data_directory;
    form.port_text = text::port_name(settings.port);
    form.speed_text = settings.speed;
    form.date_time = settings.stamp_date_time;
    form.milli_second = settings.stamp_milliseconds;
    if (!settings.comment.empty()) {
        form.comment = settings.comment;
    }
    form.hourly = settings.file_span == FileSpan::kHourly;
    form.line_format = settings.line_format;
    form.line_end = settings.line_end;
    form.skip_lines = settings.skip_lines;
    form.request = settings.request;
    form.request_interval = settings.request_interval;
    return form;
}

std::optional<std::int16_t> port_number(std::string_view entry) {
    // Walks back from the end while it meets digits: for "COM12" first goes from 5 to 3, leaving
    // "12". An entry without trailing digits leaves first at the end and the view empty.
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
    // A number too large for int comes back as an error; 32768 still fits an int, so the limit has
    // to stop it, while 32767 passes.
    if (error != std::errc() || end != digits.data() + digits.size() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

bool names_network_port(std::string_view entry) {
    return has_network_scheme(without_spaces(entry));
}

std::optional<NetworkAddress> network_port(std::string_view entry) {
    if (!names_network_port(entry)) {
        return std::nullopt;
    }
    return parse_network_address(without_spaces(entry));
}

Settings settings_from(const SettingsForm& form, const Settings& before) {
    // Starting from a copy keeps what the form has no field for, such as the recent ports.
    Settings settings = before;
    settings.data_directory = form.dir_path;
    // An address that fails to parse ends in this branch: falling through would take its last
    // digits for a COM number.
    if (names_network_port(form.port_text)) {
        if (const auto address = network_port(form.port_text)) {
            settings.port = *address;
            settings.recent_ports = with_recent_port(std::move(settings.recent_ports), *address);
        }
    } else if (const auto port = port_number(form.port_text)) {
        settings.port = ComPort{*port};
    }
    settings.speed = form.speed_text;
    settings.stamp_date_time = form.date_time;
    settings.stamp_milliseconds = form.milli_second;
    // The comment ends the header line of every new file: a pasted line break would split it,
    // and it is kept to the bound the file and the logger keep.
    settings.comment = file_comment(form.comment);
    settings.file_span = form.hourly ? FileSpan::kHourly : FileSpan::kDaily;
    settings.line_format = form.line_format;
    settings.line_end = form.line_end;
    settings.skip_lines = form.skip_lines;
    // Kept as the settings file spells it, which the next opening shows.
    if (const auto bytes = decode_escapes(form.request)) {
        settings.request = encode_escapes(*bytes);
    }
    settings.request_interval = form.request_interval;
    return settings;
}

// Applies the same decoding as settings_from(), so the answer is false exactly when that call
// keeps the earlier request.
bool request_taken(const SettingsForm& form) {
    return decode_escapes(form.request).has_value();
}

}  // namespace sorvanta
