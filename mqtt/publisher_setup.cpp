// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/publisher_setup.h"

#include <cerrno>
#include <cstdlib>

#include "mqtt/credentials.h"
#include "mqtt/position_store.h"
#include "mqtt/publish_texts.h"
#include "mqtt/topic.h"

namespace sorvanta {

// Gathers what publishing needs to start: this_place collects the surroundings from the arguments,
// host name and environment, and publisher_setup joins them with the settings into a
// PublisherConfig. The result holds a config, a failure to show, or neither when no usable broker
// is set. Nothing is connected or locked here.
PublishPlace this_place(const PortLocation& port, const std::string& data_directory,
                        const std::string& settings_file) {
    return {port, data_directory, settings_file, this_host_name(),
            position_directory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))};
}

PublisherSetup publisher_setup(const MqttSettings& settings, const PublishPlace& place) {
    PublisherSetup setup;
    if (settings.broker.empty()) {
        return setup;
    }
    const std::optional<BrokerAddress> broker = parse_broker(settings.broker);
    if (!broker) {
        return setup;  // the settings file's reading has told of it already
    }
    // Checked before the credentials are read: without a directory there is nowhere to keep the
    // position.
    if (place.position_directory.empty()) {
        setup.failure = text::position_unusable("$XDG_STATE_HOME/sorvanta", ENOENT);
        return setup;
    }
    PublisherConfig config;
    config.link.broker = *broker;
    config.link.version = settings.version;
    config.link.ca_file = settings.ca_file;
    config.link.client_certificate = settings.client_certificate;
    config.link.client_key = settings.client_key;
    config.link.credentials_path = settings.credentials;
    // No path means no login, which is not a failure; a path that cannot be read stops the setup.
    if (!settings.credentials.empty()) {
        CredentialsRead read = read_credentials(settings.credentials);
        if (!read.credentials) {
            setup.failure = std::move(read.failure);
            return setup;
        }
        config.link.credentials = std::move(read.credentials);
    }
    // Ties the link's limit to the publisher's own window, so change the window and not this
    // value.
    config.link.most_in_flight = static_cast<int>(config.window);
    config.topic = fill_topic(settings.topic, place.host, place.port);
    config.qos = settings.qos;
    config.payload = settings.payload;
    config.data_directory = place.data_directory;
    // The name is a hash of these strings, so the same settings file spelled differently leads to
    // another position file.
    config.position_file = position_file_path(place.position_directory, place.settings_file,
                                              port_identity(place.port));
    setup.config = std::move(config);
    return setup;
}

}  // namespace sorvanta
