// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "core/port.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/record_publisher.h"

namespace sorvanta {

// Where a program is and what it publishes from, beside its publishing settings.
struct PublishPlace {
    PortLocation port;
    std::string data_directory;
    std::string settings_file;       // names the position, with the port
    std::string host;                // for the topic's {host}
    std::string position_directory;  // where the position files are
};

// The place of a program run by this user on this computer: its host name and the position
// directory under $XDG_STATE_HOME (or ~/.local/state).
[[nodiscard]] PublishPlace this_place(const PortLocation& port, const std::string& data_directory,
                                      const std::string& settings_file);

struct PublisherSetup {
    std::optional<PublisherConfig> config;  // nothing when publishing is off or refused
    std::optional<Message> failure;         // why it was refused
};

// The publisher's configuration from the settings: nothing when no broker is set; a failure
// when the credentials file is refused (or no position directory is known).
[[nodiscard]] PublisherSetup publisher_setup(const MqttSettings& settings,
                                             const PublishPlace& place);

}  // namespace sorvanta
