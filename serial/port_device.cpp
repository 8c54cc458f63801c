// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_device.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace sorvanta {

Settings with_com_number(Settings settings, std::optional<Message>& failure,
                         const PortDirectory& ports) {
    const auto* given = std::get_if<DevicePath>(&settings.port);
    if (given == nullptr) {
        return settings;
    }
    PortDevice device{given->path, one_line_name(given->path), {}, std::nullopt};
    for (PortDevice& present : ports.devices()) {
        if (present.path == given->path) {
            device = std::move(present);
            break;
        }
    }
    // Nothing when no number could be given (failure says why).
    const auto number = ports.com_number(device, failure);
    // Without one, the start value COM1.
    settings.port = ComPort{number.value_or(ComPort{}.number)};
    return settings;
}

}  // namespace sorvanta
