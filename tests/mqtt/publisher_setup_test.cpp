// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mqtt/publisher_setup.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Checks how MQTT settings become a publisher's config. No broker gives neither config nor
// failure, a private credentials file gives a filled config, and one that others can read gives a
// failure alone. place() supplies what the settings do not hold, with the data and state
// directories inside each test's own temporary directory.
PublishPlace place(const TempDir& dir) {
    return {ComPort{3}, dir.file("data"), "/home/lab/.config/sorvanta/sorvanta.conf", "lab-pc",
            dir.file("state")};
}

TEST(PublisherSetup, NoBrokerPublishesNothing) {
    TempDir dir;
    const PublisherSetup setup = publisher_setup(MqttSettings{}, place(dir));
    EXPECT_FALSE(setup.config.has_value());
    EXPECT_FALSE(setup.failure.has_value());
}

TEST(PublisherSetup, TheSettingsGiveTheBrokerTopicAndPosition) {
    TempDir dir;
    const std::string login = dir.file("login");
    // The mode is set explicitly after writing, so the result does not hang on the umask of
    // whoever runs the test.
    write_file(login, "username=logger\npassword=secret\n");
    ::chmod(login.c_str(), 0600);
    MqttSettings settings;
    // The address has no port: the mqtts scheme must give both the TLS flag and port 8883.
    settings.broker = "mqtts://plant.example";
    settings.credentials = login;
    settings.ca_file = "/etc/ssl/plant.pem";
    settings.qos = 0;
    settings.payload = PayloadForm::kJson;
    const PublisherSetup setup = publisher_setup(settings, place(dir));
    ASSERT_TRUE(setup.config.has_value());
    const PublisherConfig& config = *setup.config;
    EXPECT_EQ(config.link.broker, (BrokerAddress{true, "plant.example", 8883}));
    EXPECT_EQ(config.link.credentials->username, "logger");
    EXPECT_EQ(config.link.credentials->password, "secret");
    EXPECT_EQ(config.link.credentials_path, login);
    EXPECT_EQ(config.link.ca_file, "/etc/ssl/plant.pem");
    // The topic joins the host name and the port's name, so ComPort{3} ends it as COM3.
    EXPECT_EQ(config.topic, "sorvanta/lab-pc/COM3");
    EXPECT_EQ(config.qos, 0);
    EXPECT_EQ(config.payload, PayloadForm::kJson);
    EXPECT_EQ(config.data_directory, dir.file("data"));
    EXPECT_EQ(
        config.position_file,
        position_file_path(dir.file("state"), "/home/lab/.config/sorvanta/sorvanta.conf", "COM3"));
}

TEST(PublisherSetup, ACredentialsFileOthersMayReadIsRefused) {
    TempDir dir;
    const std::string login = dir.file("login");
    // The same contents as the accepted login; in the file only the mode differs, 0644 letting
    // group and others read.
    write_file(login, "username=logger\npassword=secret\n");
    ::chmod(login.c_str(), 0644);
    MqttSettings settings;
    settings.broker = "mqtt://plant.example";
    settings.credentials = login;
    const PublisherSetup setup = publisher_setup(settings, place(dir));
    EXPECT_FALSE(setup.config.has_value());
    ASSERT_TRUE(setup.failure.has_value());
    EXPECT_EQ(setup.failure->text,
              "The MQTT credentials file " + login + " can be read by others: it is refused.");
}

}  // namespace
}  // namespace sorvanta::test
