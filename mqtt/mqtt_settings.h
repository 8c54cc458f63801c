// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/publish_settings.h"

// Publishing the records to an MQTT broker: the keys of the settings file that say how
// (MqttSettings, a member of Settings), and their texts both ways.
namespace sorvanta {

// Where the broker is: mqtt://host[:1883] or, over TLS, mqtts://host[:8883].
struct BrokerAddress {
    bool tls = false;
    std::string host;
    std::uint16_t port = 1883;

    friend bool operator==(const BrokerAddress&, const BrokerAddress&) = default;
};

namespace mqtt_key {
inline constexpr std::string_view kBroker = "mqtt_broker";    // mqtt://host[:port], mqtts://...
inline constexpr std::string_view kTopic = "mqtt_topic";      // a topic with {host}, {port}
inline constexpr std::string_view kQos = "mqtt_qos";          // 0, 1
inline constexpr std::string_view kPayload = "mqtt_payload";  // line, json
inline constexpr std::string_view kCredentials = "mqtt_credentials";               // a file's path
inline constexpr std::string_view kCaFile = "mqtt_ca_file";                        // a file's path
inline constexpr std::string_view kClientCertificate = "mqtt_client_certificate";  // a path
inline constexpr std::string_view kClientKey = "mqtt_client_key";                  // a file's path
inline constexpr std::string_view kVersion = "mqtt_version";                       // 3.1.1, 5
}  // namespace mqtt_key

// What a value that cannot be used should have been, for the settings file's warnings and the
// logger's options.
namespace mqtt_expected {
inline constexpr std::string_view kBroker = "mqtt://host[:port] or mqtts://host[:port]";
inline constexpr std::string_view kTopic = "a topic without + or #";
inline constexpr std::string_view kQos = "0 or 1";
inline constexpr std::string_view kPayload = "line or json";
inline constexpr std::string_view kPath = "an absolute path";
inline constexpr std::string_view kVersion = "3.1.1 or 5";
}  // namespace mqtt_expected

// The payload form a word names ("line", "json"); empty for any other.
[[nodiscard]] std::optional<PayloadForm> parse_payload(std::string_view word);

// The broker a broker text names; empty when it names none: an unknown scheme, no host, a
// port that is no number from 1 to 65535, or anything after the port. An IPv6 address goes in
// brackets ("mqtt://[::1]:1883").
[[nodiscard]] std::optional<BrokerAddress> parse_broker(std::string_view text);

// Whether a topic can be published to once its placeholders are filled in: not empty, no
// wildcard ("+", "#") and no NUL, at most 65,535 bytes.
[[nodiscard]] bool publishable_topic(std::string_view topic);

// Each key of the settings file with the text of its value (the settings file's own map).
using MqttTexts = std::map<std::string, std::string, std::less<>>;

struct MqttSettingsRead {
    MqttSettings settings;
    // One line for each value that could not be used, naming its key.
    std::vector<std::string> warnings;
};

// The publishing settings a file's texts give over start: a key the file lacks keeps start's
// value, and so does a value that cannot be used, with a warning naming file and key. The
// file paths must be absolute.
[[nodiscard]] MqttSettingsRead mqtt_settings_from_texts(const MqttTexts& texts,
                                                        const MqttSettings& start,
                                                        std::string_view file);

// The text of every key for the settings: what the file is written with.
[[nodiscard]] MqttTexts mqtt_texts_of(const MqttSettings& settings);

}  // namespace sorvanta
