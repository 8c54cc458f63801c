// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Publishing the records to an MQTT broker: what the settings file says about it, as a plain
// value, and the texts of its keys both ways.
namespace sorvanta {

// What a message carries: the record line as the data file holds it, or a JSON object with
// its time, text, value, unit, data file and offset.
enum class PayloadForm { kLine, kJson };

enum class MqttVersion { kV311, kV5 };

// Where the broker is: mqtt://host[:1883] or, over TLS, mqtts://host[:8883].
struct BrokerAddress {
    bool tls = false;
    std::string host;
    std::uint16_t port = 1883;

    friend bool operator==(const BrokerAddress&, const BrokerAddress&) = default;
};

// The start values are the members' initial values: no broker, so nothing is published.
struct MqttSettings {
    std::string broker;                            // empty: no publishing
    std::string topic = "sorvanta/{host}/{port}";  // {host} and {port} are filled in
    int qos = 1;                                   // 0 or 1
    PayloadForm payload = PayloadForm::kLine;
    std::string credentials;  // a file of "username=" and "password=" lines; empty: none
    std::string ca_file;      // empty: the system's certificate authorities
    std::string client_certificate;
    std::string client_key;
    MqttVersion version = MqttVersion::kV311;

    friend bool operator==(const MqttSettings&, const MqttSettings&) = default;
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
