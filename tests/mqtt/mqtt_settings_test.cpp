// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "mqtt/mqtt_settings.h"
#include "tests/support/case_name.h"

namespace sorvanta::test {
namespace {

// Checks how the MQTT settings go from text to values and back. parse_broker turns a broker's text
// into an address or nothing. mqtt_settings_from_texts reads a map of keys over a set of start
// values and returns the settings with its warnings, and mqtt_texts_of makes such a map from
// settings. A value that cannot be used does not stop the reading: the start value stays and one
// warning tells of it.
struct BrokerCase {
    std::string name;
    std::string text;
    std::optional<BrokerAddress> address;
};

class BrokerText : public testing::TestWithParam<BrokerCase> {};

// Comparing the optional as a whole covers both outcomes: a refused text must give nullopt, not an
// address with some fields left empty.
TEST_P(BrokerText, NamesItsBrokerOrNone) {
    EXPECT_EQ(parse_broker(GetParam().text), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BrokerText,
    testing::Values(
        BrokerCase{"PlainWithPort", "mqtt://plant.example:1884",
                   BrokerAddress{false, "plant.example", 1884}},
        BrokerCase{"PlainTakes1883", "mqtt://plant.example",
                   BrokerAddress{false, "plant.example", 1883}},
        BrokerCase{"TlsTakes8883", "mqtts://plant.example",
                   BrokerAddress{true, "plant.example", 8883}},
        BrokerCase{"TlsWithPort", "mqtts://broker.lab:9000",
                   BrokerAddress{true, "broker.lab", 9000}},
        BrokerCase{"Ipv6InBrackets", "mqtt://[::1]:1883", BrokerAddress{false, "::1", 1883}},
        BrokerCase{"Ipv6WithoutPort", "mqtts://[fe80::1]", BrokerAddress{true, "fe80::1", 8883}},
        BrokerCase{"OtherScheme", "tcp://plant.example:1883", std::nullopt},
        BrokerCase{"NoScheme", "plant.example:1883", std::nullopt},
        BrokerCase{"NoHost", "mqtt://:1883", std::nullopt},
        BrokerCase{"PortZero", "mqtt://plant.example:0", std::nullopt},
        BrokerCase{"PortTooBig", "mqtt://plant.example:65536", std::nullopt},
        BrokerCase{"PortNoNumber", "mqtt://plant.example:mqtt", std::nullopt},
        BrokerCase{"EmptyPort", "mqtt://plant.example:", std::nullopt},
        BrokerCase{"APath", "mqtt://plant.example/topic", std::nullopt},
        BrokerCase{"AUser", "mqtt://user@plant.example", std::nullopt},
        BrokerCase{"UnclosedBracket", "mqtt://[::1:1883", std::nullopt},
        BrokerCase{"TextAfterBracket", "mqtt://[::1]x", std::nullopt}),
    case_name<BrokerCase>);

// The warnings expected further down quote these values, so a changed start value has to be
// changed there too.
TEST(MqttSettings, StartValuesPublishNothing) {
    const MqttSettings start;
    EXPECT_TRUE(start.broker.empty());
    EXPECT_EQ(start.topic, "sorvanta/{host}/{port}");
    EXPECT_EQ(start.qos, 1);
    EXPECT_EQ(start.payload, PayloadForm::kLine);
    EXPECT_EQ(start.version, MqttVersion::kV311);
}

TEST(MqttSettings, EveryKeyIsReadAndWrittenBack) {
    MqttSettings settings;
    // Broker, topic, QoS, payload and version all differ from their start values. A key lost in
    // writing or reading would come back as the start value and fail the comparison of the whole
    // settings below.
    settings.broker = "mqtts://plant.example:8884";
    settings.topic = "lab/{host}/balance/{port}";
    settings.qos = 0;
    settings.payload = PayloadForm::kJson;
    settings.credentials = "/home/lab/.config/sorvanta/mqtt-login";
    settings.ca_file = "/etc/ssl/plant-ca.pem";
    settings.client_certificate = "/home/lab/cert.pem";
    settings.client_key = "/home/lab/key.pem";
    settings.version = MqttVersion::kV5;
    const MqttTexts texts = mqtt_texts_of(settings);
    EXPECT_EQ(texts.at("mqtt_broker"), "mqtts://plant.example:8884");
    // Numbers and choices are written as the words a user would type, so kJson becomes "json" and
    // kV5 becomes "5".
    EXPECT_EQ(texts.at("mqtt_qos"), "0");
    EXPECT_EQ(texts.at("mqtt_payload"), "json");
    EXPECT_EQ(texts.at("mqtt_version"), "5");
    const MqttSettingsRead read = mqtt_settings_from_texts(texts, MqttSettings{}, "s.conf");
    EXPECT_EQ(read.settings, settings);
    EXPECT_TRUE(read.warnings.empty());
}

struct UnusableCase {
    std::string name;
    std::string key;
    std::string value;
    // The whole warning, with the program's name, the settings file, the key, the refused value
    // and the value used instead.
    std::string warning;
};

class UnusableValue : public testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableValue, KeepsTheStartValueWithAWarning) {
    const UnusableCase& row = GetParam();
    // The map has one key only. Exactly one warning therefore also shows that the keys left out
    // keep their start values silently.
    const MqttSettingsRead read =
        mqtt_settings_from_texts({{row.key, row.value}}, MqttSettings{}, "/c/sorvanta.conf");
    EXPECT_EQ(read.settings, MqttSettings{});
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0], row.warning);
}

// An empty start value is shown as "" in the warning, while others stand without quotes. The
// topic's {host} and {port} are shown unfilled, as the setting holds them. An empty topic is
// refused, unlike an empty broker, which has a meaning of its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnusableValue,
    testing::Values(
        UnusableCase{"Broker", "mqtt_broker", "http://x",
                     "sorvanta: /c/sorvanta.conf: mqtt_broker \"http://x\" is not "
                     "mqtt://host[:port] or mqtts://host[:port]; the start value \"\" is used"},
        UnusableCase{"TopicWithWildcard", "mqtt_topic", "plant/+/x",
                     "sorvanta: /c/sorvanta.conf: mqtt_topic \"plant/+/x\" is not a topic "
                     "without + or #; the start value sorvanta/{host}/{port} is used"},
        UnusableCase{"EmptyTopic", "mqtt_topic", "",
                     "sorvanta: /c/sorvanta.conf: mqtt_topic \"\" is not a topic without + or "
                     "#; the start value sorvanta/{host}/{port} is used"},
        UnusableCase{"Qos2", "mqtt_qos", "2",
                     "sorvanta: /c/sorvanta.conf: mqtt_qos \"2\" is not 0 or 1; the start value "
                     "1 is used"},
        UnusableCase{"Payload", "mqtt_payload", "xml",
                     "sorvanta: /c/sorvanta.conf: mqtt_payload \"xml\" is not line or json; the "
                     "start value line is used"},
        UnusableCase{"RelativeCredentials", "mqtt_credentials", "login.txt",
                     "sorvanta: /c/sorvanta.conf: mqtt_credentials \"login.txt\" is not an "
                     "absolute path; the start value \"\" is used"},
        UnusableCase{"Version", "mqtt_version", "4",
                     "sorvanta: /c/sorvanta.conf: mqtt_version \"4\" is not 3.1.1 or 5; the "
                     "start value 3.1.1 is used"}),
    case_name<UnusableCase>);

TEST(MqttSettings, AnEmptyBrokerTurnsPublishingOff) {
    MqttSettings start;
    // The start value names a broker, so an empty text treated as a missing key would leave that
    // broker in place and fail the test.
    start.broker = "mqtt://plant.example";
    const MqttSettingsRead read = mqtt_settings_from_texts({{"mqtt_broker", ""}}, start, "s");
    EXPECT_TRUE(read.settings.broker.empty());
    EXPECT_TRUE(read.warnings.empty());
}

}  // namespace
}  // namespace sorvanta::test
