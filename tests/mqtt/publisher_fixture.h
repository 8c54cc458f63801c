// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QTest>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/record_publisher.h"
#include "session/qt_ticker.h"
#include "tests/mqtt/test_broker.h"
#include "tests/mqtt/test_subscriber.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// A data file's header as the program writes it.
inline constexpr const char* kTestHeader = " Recive Data ,27/01/02,12:00:00,bench\r\n";

// Appends bytes to a data file in the directory, made with its header when new.
inline void append_to_data_file(const std::string& path, const std::string& bytes) {
    const bool is_new = ::access(path.c_str(), F_OK) != 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    std::string all = is_new ? std::string(kTestHeader) + bytes : bytes;
    std::size_t done = 0;
    while (done < all.size()) {
        const ssize_t wrote = ::write(fd, all.data() + done, all.size() - done);
        ASSERT_GT(wrote, 0);
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}

// "N=000042,ST,+0012.345 g": a record that tells its number.
inline std::string numbered_record(std::uint64_t n) {
    char text[64];
    std::snprintf(text, sizeof text, "N=%07llu,ST,+%04llu.%03llu g",
                  static_cast<unsigned long long>(n), static_cast<unsigned long long>(n % 10000),
                  static_cast<unsigned long long>(n % 1000));
    return text;
}

// The records numbered [from, to) as lines of a data file.
inline std::string numbered_lines(std::uint64_t from, std::uint64_t to) {
    std::string lines;
    for (std::uint64_t n = from; n < to; ++n) {
        lines += numbered_record(n);
        lines += "\r\n";
    }
    return lines;
}

// The number a payload's record tells ("N=0000042" in a line or a JSON text); -1 without one.
inline long long record_number(const std::string& payload) {
    const std::size_t at = payload.find("N=");
    if (at == std::string::npos) {
        return -1;
    }
    return std::stoll(payload.substr(at + 2, 7));
}

// What a publisher told, as the window or the logger would show it.
struct ToldListener : PublisherListener {
    void on_publish_state(const PublishState& state) override { states.push_back(state); }
    void on_publish_failure(const Message& message) override { failures.push_back(message); }
    void on_broker_away(std::string_view line) override { away.emplace_back(line); }
    void on_broker_back(std::string_view line) override { back.emplace_back(line); }

    std::vector<PublishState> states;
    std::vector<Message> failures;
    std::vector<std::string> away;
    std::vector<std::string> back;
};

// A started broker, a subscriber to everything, a data directory and a position directory.
class PublisherTest : public testing::Test {
  protected:
    void SetUp() override {
        broker.start();
        subscriber.emplace(broker.port());
        ASSERT_TRUE(subscriber->wait_subscribed());
    }

    [[nodiscard]] PublisherConfig config(int qos = 1,
                                         PayloadForm payload = PayloadForm::kLine) const {
        PublisherConfig made;
        made.link.broker = {false, "127.0.0.1", broker.port()};
        made.link.credentials =
            Credentials{TestBroker::kPublisherUser, TestBroker::kPublisherPassword};
        made.topic = "sorvanta/test/COM1";
        made.qos = qos;
        made.payload = payload;
        made.data_directory = data.path();
        made.position_file = state.file("mqtt-test.position");
        return made;
    }

    [[nodiscard]] std::unique_ptr<RecordPublisher> start(const PublisherConfig& made) {
        RecordPublisher::Started started = RecordPublisher::start(made, ticker, &told);
        EXPECT_FALSE(started.failure.has_value())
            << (started.failure ? started.failure->text : std::string());
        return std::move(started.publisher);
    }

    // Waits until the publisher is connected.
    [[nodiscard]] static bool wait_publishing(const RecordPublisher& publisher) {
        return QTest::qWaitFor(
            [&] { return publisher.state().link == PublishState::Link::kPublishing; }, 20000);
    }

    [[nodiscard]] std::string data_file(const std::string& name) const { return data.file(name); }

    TestBroker broker;
    std::optional<TestSubscriber> subscriber;
    TempDir data;
    TempDir state;
    QtTicker ticker;
    ToldListener told;
};

// The numbers of the records received, in the order they came.
inline std::vector<long long> received_numbers(const TestSubscriber& subscriber) {
    std::vector<long long> numbers;
    for (const Received& message : subscriber.messages()) {
        numbers.push_back(record_number(message.payload));
    }
    return numbers;
}

// Every record of [0, count) came; the first time each came is in order; a record came again
// only as a resend of what was in flight: each step back goes back less than `window`.
inline void expect_all_in_order(const std::vector<long long>& numbers, long long count,
                                long long window) {
    long long furthest = -1;
    long long repeats = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const long long n = numbers[i];
        ASSERT_GE(n, 0) << "a message with no record number at " << i;
        if (n == furthest + 1) {
            furthest = n;
        } else {
            ASSERT_LE(n, furthest) << "record " << furthest + 1 << " missing before " << n;
            ASSERT_LT(furthest - n, window) << "a step back further than the window at " << i;
            ++repeats;
        }
    }
    EXPECT_EQ(furthest, count - 1);
    testing::Test::RecordProperty("repeats", static_cast<int>(repeats));
}

}  // namespace sorvanta::test
