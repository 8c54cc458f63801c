// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/mqtt_settings.h"

#include <charconv>

#include "core/one_line.h"
#include "core/texts.h"

namespace sorvanta {

namespace {

namespace key = mqtt_key;

// Neither scheme is a prefix of the other, as they part at the fifth character (":" against "s"),
// so parse_broker may test them in either order.
constexpr std::string_view kPlain = "mqtt://";
constexpr std::string_view kTls = "mqtts://";
constexpr std::uint16_t kPlainPort = 1883;
constexpr std::uint16_t kTlsPort = 8883;
constexpr std::size_t kMostTopicBytes = 65'535;

// The whole text has to be the number. from_chars takes no sign or leading space for an unsigned,
// and the check of where it stopped refuses "1883x" or "1883/path". Parsing into an unsigned,
// wider than a port, lets "70000" come through as a number for the range check to refuse.
std::optional<std::uint16_t> parse_port(std::string_view digits) {
    unsigned value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc{} || stop != end || value < 1 || value > 65'535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// parse_payload compares against these same words, so what is written can be read back.
std::string_view payload_word(PayloadForm form) {
    return form == PayloadForm::kJson ? "json" : "line";
}

std::string_view version_word(MqttVersion version) {
    return version == MqttVersion::kV5 ? "5" : "3.1.1";
}

}  // namespace

std::optional<BrokerAddress> parse_broker(std::string_view text) {
    BrokerAddress address;
    if (text.starts_with(kTls)) {
        address.tls = true;
        address.port = kTlsPort;
        text.remove_prefix(kTls.size());
    } else if (text.starts_with(kPlain)) {
        address.port = kPlainPort;
        text.remove_prefix(kPlain.size());
    } else {
        return std::nullopt;
    }
    std::string_view host;
    std::string_view rest;
    if (text.starts_with('[')) {
        // For "[::1]:1883" the bracket closes at index 4, which gives the host "::1" and the rest
        // ":1883". Without brackets the address would be cut at its first colon.
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        // With no colon, substr(0, npos) takes the whole text as the host.
        const std::size_t colon = text.find(':');
        host = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    }
    // A host name or address: no path, no user part, nothing a resolver would read otherwise.
    if (host.empty() || host.find_first_of("/@?# \t\r\n") != std::string_view::npos ||
        host.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (!rest.empty()) {
        if (rest.front() != ':') {
            return std::nullopt;
        }
        const std::optional<std::uint16_t> port = parse_port(rest.substr(1));
        if (!port) {
            return std::nullopt;
        }
        address.port = *port;
    }
    address.host = std::string(host);
    return address;
}

std::optional<PayloadForm> parse_payload(std::string_view word) {
    // A new form has to be added to this list as well as to payload_word, or its word is refused.
    for (const PayloadForm form : {PayloadForm::kLine, PayloadForm::kJson}) {
        if (word == payload_word(form)) {
            return form;
        }
    }
    return std::nullopt;
}

bool publishable_topic(std::string_view topic) {
    // The length 3 is given because a view made from the bare literal would end before the NUL and
    // not look for it.
    return !topic.empty() && topic.size() <= kMostTopicBytes &&
           topic.find_first_of(std::string_view("+#\0", 3)) == std::string_view::npos;
}

MqttSettingsRead mqtt_settings_from_texts(const MqttTexts& texts, const MqttSettings& start,
                                          std::string_view file) {
    MqttSettingsRead read{start, {}};
    MqttSettings& settings = read.settings;
    // Warnings quote the value that stays in force from here. Every name passed to take needs an
    // entry, since the result of find is dereferenced unchecked.
    const MqttTexts start_texts = mqtt_texts_of(start);

    // Calls `use` with the key's value when the file has the key; a value it refuses keeps the
    // start value, with a warning.
    const auto take = [&](std::string_view name, std::string_view expected, auto use) {
        const auto found = texts.find(name);
        if (found == texts.end()) {
            return;
        }
        // A `use` that returns false must leave the settings as they were, since nothing is put
        // back here.
        if (!use(found->second)) {
            read.warnings.push_back(text::unusable_setting(
                file, name, one_line(found->second), expected, start_texts.find(name)->second));
        }
    };
    // Makes a `use` that writes to the given field. An empty value is accepted and clears a path
    // that start had, while "certs/ca.pem" is refused.
    const auto path = [](std::string& to) {
        return [&to](const std::string& value) {
            if (!value.empty() && !value.starts_with('/')) {
                return false;
            }
            to = value;
            return true;
        };
    };

    take(key::kBroker, mqtt_expected::kBroker, [&](const std::string& value) {
        // An empty broker is accepted, unlike an empty topic below. Parsing only checks the value:
        // the text itself is stored.
        if (!value.empty() && !parse_broker(value)) {
            return false;
        }
        settings.broker = value;
        return true;
    });
    take(key::kTopic, mqtt_expected::kTopic, [&](const std::string& value) {
        if (!publishable_topic(value)) {
            return false;
        }
        settings.topic = value;
        return true;
    });
    take(key::kQos, mqtt_expected::kQos, [&](const std::string& value) {
        // Compared as text, so "01" and "2" are both refused.
        if (value != "0" && value != "1") {
            return false;
        }
        settings.qos = value == "1" ? 1 : 0;
        return true;
    });
    take(key::kPayload, mqtt_expected::kPayload, [&](const std::string& value) {
        const std::optional<PayloadForm> form = parse_payload(value);
        // For an unknown word this assigns the present value to itself, and the return below
        // brings the warning.
        settings.payload = form.value_or(settings.payload);
        return form.has_value();
    });
    take(key::kCredentials, mqtt_expected::kPath, path(settings.credentials));
    take(key::kCaFile, mqtt_expected::kPath, path(settings.ca_file));
    take(key::kClientCertificate, mqtt_expected::kPath, path(settings.client_certificate));
    take(key::kClientKey, mqtt_expected::kPath, path(settings.client_key));
    take(key::kVersion, mqtt_expected::kVersion, [&](const std::string& value) {
        for (const MqttVersion version : {MqttVersion::kV311, MqttVersion::kV5}) {
            if (value == version_word(version)) {
                settings.version = version;
                return true;
            }
        }
        return false;
    });
    return read;
}

// A new key needs both an entry here and a take call above: without the call, its written value
// would never be read back.
MqttTexts mqtt_texts_of(const MqttSettings& settings) {
    return {
        {std::string(key::kBroker), settings.broker},
        {std::string(key::kTopic), settings.topic},
        {std::string(key::kQos), std::to_string(settings.qos)},
        {std::string(key::kPayload), std::string(payload_word(settings.payload))},
        {std::string(key::kCredentials), settings.credentials},
        {std::string(key::kCaFile), settings.ca_file},
        {std::string(key::kClientCertificate), settings.client_certificate},
        {std::string(key::kClientKey), settings.client_key},
        {std::string(key::kVersion), std::string(version_word(settings.version))},
    };
}

}  // namespace sorvanta
