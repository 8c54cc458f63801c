// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_device.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace sorvanta {

Settings with_com_number(Settings settings, std::optional<Message>& failure,
                         const PortDirectory& ports) {
    if (settings.port_device.empty()) {
        return settings;
    }
    PortDevice device{settings.port_device, one_line_name(settings.port_device), {}, std::nullopt};
    for (PortDevice& present : ports.devices()) {
        if (present.path == settings.port_device) {
            device = std::move(present);
            break;
        }
    }
    settings.port_device.clear();
    // "COMn", or empty when no number could be given (failure says why).
    const std::string entry = ports.entry_at_close({}, device, failure);
    std::int16_t number = 0;
    if (entry.size() > 3 &&
        std::from_chars(entry.data() + 3, entry.data() + entry.size(), number).ec == std::errc()) {
        settings.com_port = number;
    }
    return settings;
}

}  // namespace sorvanta
