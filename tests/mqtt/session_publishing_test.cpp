// SPDX-License-Identifier: GPL-3.0-or-later
// A program's publishing beside its session, against Debian's broker on loopback: started from
// the settings, following another data directory and another port as a Close changes them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTest>

#include <string>

#include "mqtt/position_store.h"
#include "mqtt/publisher_setup.h"
#include "mqtt/session_publishing.h"
#include "mqtt/topic.h"
#include "tests/mqtt/publisher_fixture.h"
#include "tests/support/scoped_env.h"

namespace sorvanta::test {
namespace {

constexpr int kPatience = 20000;
constexpr const char* kSettingsFile = "/home/lab/.config/sorvanta/sorvanta.conf";

class SessionPublishingTest : public PublisherTest {
  protected:
    void SetUp() override {
        PublisherTest::SetUp();
        const std::string login = state.file("mqtt-login");
        write_file(login, std::string("username=") + TestBroker::kPublisherUser +
                              "\npassword=" + TestBroker::kPublisherPassword + "\n");
        ::chmod(login.c_str(), 0600);
        settings.data_directory = data.path();
        settings.mqtt.broker = "mqtt://127.0.0.1:" + std::to_string(broker.port());
        settings.mqtt.topic = "lab/{port}";
        settings.mqtt.credentials = login;
    }

    // The position file of a port, as the publishing keeps it.
    [[nodiscard]] std::string position_of(const PortLocation& port) const {
        return position_file_path(position_directory(state_home.c_str(), nullptr), kSettingsFile,
                                  port_identity(port));
    }

    [[nodiscard]] bool wait_for_number(long long number, const std::string& topic) const {
        return QTest::qWaitFor(
            [&] {
                for (const Received& message : subscriber->messages()) {
                    if (record_number(message.payload) == number && message.topic == topic) {
                        return true;
                    }
                }
                return false;
            },
            kPatience);
    }

    const std::string state_home = state.file("home");
    ScopedEnv xdg{"XDG_STATE_HOME", state_home.c_str()};
    SessionObservers observers;
    SessionPublishing publishing{
        ticker, told, [this](SessionListener& listener) { return observers.subscribe(listener); },
        kSettingsFile};
    Settings settings;
};

TEST_F(SessionPublishingTest, NoBrokerNoPublisher) {
    settings.mqtt.broker.clear();
    EXPECT_EQ(publishing.start(settings), std::nullopt);
    EXPECT_EQ(publishing.publisher(), nullptr);
    EXPECT_EQ(publishing.state_text(), "");
    EXPECT_TRUE(observers.empty());
}

TEST_F(SessionPublishingTest, FollowsTheDataDirectoryFromItsEnd) {
    ASSERT_EQ(publishing.start(settings), std::nullopt);
    const RecordPublisher* publisher = publishing.publisher();
    ASSERT_NE(publisher, nullptr);
    EXPECT_EQ(observers.count(), 1U);  // it listens to the session
    ASSERT_TRUE(wait_publishing(*publisher));
    EXPECT_EQ(publishing.state_text(), "Publishing to 127.0.0.1: 0 behind");

    const TempDir other;
    append_to_data_file(other.file("20270102.txt"), numbered_lines(0, 5));  // there before
    Settings moved = settings;
    moved.data_directory = other.path();
    ASSERT_EQ(publishing.follow(moved), std::nullopt);
    EXPECT_EQ(publishing.publisher(), publisher);  // the same publisher, reading elsewhere
    append_to_data_file(other.file("20270102.txt"), numbered_lines(5, 10));
    ASSERT_TRUE(wait_for_number(9, "lab/COM1"));
    EXPECT_EQ(received_numbers(*subscriber), (std::vector<long long>{5, 6, 7, 8, 9}));
    EXPECT_EQ(publisher->position().directory, other.path());
}

// A port taken over in the same data directory publishes what it writes from then on, under
// its own topic: what lies in the files before is the other port's, whatever its position says.
TEST_F(SessionPublishingTest, AnotherPortGetsAPublisherOfItsOwnFromTheDirectorysEnd) {
    const std::string file = data_file("20270102.txt");
    append_to_data_file(file, numbered_lines(0, 3));
    {
        // COM2 published here once, up to the start of the file.
        PositionStore::Opened opened = PositionStore::open(position_of(ComPort{2}));
        ASSERT_NE(opened.store, nullptr);
        opened.store->keep({data.path(), {"20270102.txt", 0}});
    }
    ASSERT_EQ(publishing.start(settings), std::nullopt);
    ASSERT_TRUE(wait_publishing(*publishing.publisher()));
    append_to_data_file(file, numbered_lines(3, 5));
    ASSERT_TRUE(wait_for_number(4, "lab/COM1"));

    Settings com2 = settings;
    com2.port = ComPort{2};
    ASSERT_EQ(publishing.follow(com2), std::nullopt);
    EXPECT_EQ(observers.count(), 1U);
    ASSERT_TRUE(wait_publishing(*publishing.publisher()));
    append_to_data_file(file, numbered_lines(5, 7));
    ASSERT_TRUE(wait_for_number(6, "lab/COM2"));
    std::vector<std::string> topics;
    for (const Received& message : subscriber->messages()) {
        topics.push_back(message.topic + " " + std::to_string(record_number(message.payload)));
    }
    EXPECT_EQ(topics,
              (std::vector<std::string>{"lab/COM1 3", "lab/COM1 4", "lab/COM2 5", "lab/COM2 6"}));
    // COM1's position stays for its next start, and is not held any more.
    EXPECT_NE(PositionStore::open(position_of(ComPort{1})).store, nullptr);
}

// A publisher that cannot begin is tried again at the next Close: here the position was held by
// another program, which has ended meanwhile.
TEST_F(SessionPublishingTest, APublisherThatCouldNotBeginIsTriedAgain) {
    std::optional<PositionStore::Opened> other(PositionStore::open(position_of(ComPort{1})));
    ASSERT_NE(other->store, nullptr);
    const std::optional<Message> busy = publishing.start(settings);
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->text,
              "Another program publishes the records of this settings file and port "
              "already.");
    EXPECT_EQ(publishing.publisher(), nullptr);
    EXPECT_EQ(publishing.state_text(), "");
    EXPECT_TRUE(observers.empty());

    other.reset();
    EXPECT_EQ(publishing.follow(settings), std::nullopt);
    ASSERT_NE(publishing.publisher(), nullptr);
    EXPECT_TRUE(wait_publishing(*publishing.publisher()));
}

}  // namespace
}  // namespace sorvanta::test
