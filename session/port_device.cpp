// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_device.h"

#include <optional>

#include "acquisition/texts.h"
#include "serial/port_aliases.h"
#include "serial/port_names.h"
#include "serial/serial_devices.h"

namespace sorvanta {

// Replaces a device path in the settings by a COM number: the path is looked up among the devices
// present, then handed to give_com_number() with the directory of the port links.
kvtm37_def with_com_number(kvtm37_def settings, WindowOps& window, const std::string& ports_dir,
                           const std::string& device_root) {
    if (settings.port_device.empty()) {
        return settings;
    }
    // The path serves as its own name until a present device matches, so an absent one can still
    // be given a number.
    SerialDevice device{settings.port_device, settings.port_device, std::nullopt};
    for (const SerialDevice& present : present_serial_devices(device_root)) {
        if (present.path == settings.port_device) {
            device = present;
            break;
        }
    }
    // Cleared before the number is asked for, so that both returns below leave it empty.
    settings.port_device.clear();
    const ComNumber number = give_com_number(ports_dir, device);
    if (number.com_port == 0) {
        window.message_box(text::no_com_number(device.name, number.error));
        return settings;
    }
    settings.com_port = number.com_port;
    return settings;
}

kvtm37_def with_com_number(kvtm37_def settings, WindowOps& window) {
    return with_com_number(std::move(settings), window, ports_directory());
}

}  // namespace sorvanta
