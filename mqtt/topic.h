// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/port.h"

namespace sorvanta {

// The port as a topic names it: "COM3" for a COM number, the device's file name for a device
// path ("ttyUSB0", "usb-FTDI_..."), "host_4001" for a network port.
[[nodiscard]] std::string topic_port_name(const PortLocation& port);

// A value put into a topic, made a single level: the wildcards "+" and "#", the level
// separator "/" and NUL each become "_", so no host or device name can widen what a topic
// reaches or add levels to it.
[[nodiscard]] std::string topic_level(std::string_view value);

// The topic the template names: each "{host}" the host name, each "{port}" the port's name,
// both as single levels; any other text of the template stays as it is.
[[nodiscard]] std::string fill_topic(std::string_view topic_template, std::string_view host,
                                     const PortLocation& port);

// This computer's host name; "localhost" when it has none.
[[nodiscard]] std::string this_host_name();

// The port as one text that tells ports apart: "COM3", the device path, "tcp://host:4001".
[[nodiscard]] std::string port_identity(const PortLocation& port);

}  // namespace sorvanta
