// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Publishing the records to an MQTT broker, as the settings hold it: a plain value, a member of
// Settings. Its keys and their texts, and what it means to the publisher, are mqtt/'s.
namespace sorvanta {

// What a message carries: the record line as the data file holds it, or a JSON object with
// its time, text, value, unit, data file and offset.
enum class PayloadForm { kLine, kJson };

enum class MqttVersion { kV311, kV5 };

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

}  // namespace sorvanta
