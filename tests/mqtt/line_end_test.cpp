// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON payload's time of an unstamped record: the moment its line ended, as the session
// told it, carried with the record through a broker's absence; none for a record whose line
// end nobody told.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/mqtt/publisher_fixture.h"
#include "tests/support/scoped_env.h"

namespace sorvanta::test {
namespace {

constexpr int kPatience = 60000;

class LineEndTest : public PublisherTest {
  protected:
    // Writes the record to its file and tells the publisher as the session does.
    void record(RecordPublisher& publisher, const std::string& text, const LocalTime& ended) {
        const std::string path = data_file("20270102.txt");
        append_to_data_file(path, text + "\r\n");
        publisher.on_record(
            RecordEvent{.text = text, .line_ended = ended, .at = ended, .data_file = path});
    }

    // The "time" of each message received, empty where it has none.
    [[nodiscard]] std::vector<std::string> times() const {
        std::vector<std::string> found;
        for (const Received& message : subscriber->messages()) {
            const std::size_t at = message.payload.find("\"time\":\"");
            found.push_back(at == std::string::npos ? std::string()
                                                    : message.payload.substr(at + 8, 29));
        }
        return found;
    }

    ScopedEnv zone{"TZ", "UTC"};
};

TEST_F(LineEndTest, AnUnstampedRecordTakesTheTimeItsLineEnded) {
    tzset();
    append_to_data_file(data_file("20270102.txt"), "");
    auto publisher = start(config(1, PayloadForm::kJson));
    ASSERT_TRUE(wait_publishing(*publisher));
    QTest::qWait(100);  // caught up: the records told from now on are the lines to come
    for (std::uint16_t ms = 1; ms <= 3; ++ms) {
        record(*publisher, "ST,+0012.345 g", LocalTime{2027, 1, 2, 12, 24, 22, ms});
    }
    ASSERT_TRUE(subscriber->wait_for(3, kPatience));
    EXPECT_EQ(times(), (std::vector<std::string>{"2027-01-02T12:24:22.001+00:00",
                                                 "2027-01-02T12:24:22.002+00:00",
                                                 "2027-01-02T12:24:22.003+00:00"}));

    // The broker goes away: the times wait with their records, and come with them.
    broker.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return publisher->state().link == PublishState::Link::kAway; }, kPatience));
    for (std::uint16_t ms = 4; ms <= 6; ++ms) {
        record(*publisher, "ST,+0012.345 g", LocalTime{2027, 1, 2, 12, 24, 22, ms});
    }
    broker.start();
    ASSERT_TRUE(subscriber->wait_for(6, kPatience));
    std::vector<std::string> got = times();
    got.erase(got.begin(), got.end() - 3);
    EXPECT_EQ(got, (std::vector<std::string>{"2027-01-02T12:24:22.004+00:00",
                                             "2027-01-02T12:24:22.005+00:00",
                                             "2027-01-02T12:24:22.006+00:00"}));
}

TEST_F(LineEndTest, ARecordNobodyToldOfHasNoTime) {
    tzset();
    append_to_data_file(data_file("20270102.txt"), "");
    auto publisher = start(config(1, PayloadForm::kJson));
    ASSERT_TRUE(wait_publishing(*publisher));
    QTest::qWait(100);
    // A line in the file that no record event announced (written by a later try of a kept
    // record, say): the times told after it cannot be known to be its own.
    append_to_data_file(data_file("20270102.txt"), "ST,+0012.345 g\r\n");
    record(*publisher, "ST,+0012.345 g", LocalTime{2027, 1, 2, 12, 24, 22, 7});
    ASSERT_TRUE(subscriber->wait_for(2, kPatience));
    for (const std::string& time : times()) {
        EXPECT_NE(time, "2027-01-02T12:24:22.007+00:00") << "a time given to another line";
    }
    // Once it has read all there is, the records told are the lines to come again.
    QTest::qWait(100);
    record(*publisher, "ST,+0012.345 g", LocalTime{2027, 1, 2, 12, 24, 22, 8});
    ASSERT_TRUE(subscriber->wait_for(3, kPatience));
    EXPECT_EQ(times().back(), "2027-01-02T12:24:22.008+00:00");
}

TEST_F(LineEndTest, TheRecordsOfOneWriteTakeTheirOwnTimes) {
    tzset();
    const std::string path = data_file("20270102.txt");
    append_to_data_file(path, "");
    auto publisher = start(config(1, PayloadForm::kJson));
    ASSERT_TRUE(wait_publishing(*publisher));
    QTest::qWait(100);
    // As a busy line's read is written: its records in one write, then each reported.
    append_to_data_file(path, "ST,+1.0 g\r\nST,+1.0 g\r\nST,+22.5 g\r\n");
    publisher->on_record(RecordEvent{.text = "ST,+1.0 g",
                                     .line_ended = LocalTime{2027, 1, 2, 0, 0, 0, 1},
                                     .at = LocalTime{2027, 1, 2, 0, 0, 0, 1},
                                     .data_file = path});
    publisher->on_record(RecordEvent{.text = "ST,+1.0 g",
                                     .line_ended = LocalTime{2027, 1, 2, 0, 0, 0, 2},
                                     .at = LocalTime{2027, 1, 2, 0, 0, 0, 2},
                                     .data_file = path});
    publisher->on_record(RecordEvent{.text = "ST,+22.5 g",
                                     .line_ended = LocalTime{2027, 1, 2, 0, 0, 0, 3},
                                     .at = LocalTime{2027, 1, 2, 0, 0, 0, 3},
                                     .data_file = path});
    ASSERT_TRUE(subscriber->wait_for(3, kPatience));
    EXPECT_EQ(times(), (std::vector<std::string>{"2027-01-02T00:00:00.001+00:00",
                                                 "2027-01-02T00:00:00.002+00:00",
                                                 "2027-01-02T00:00:00.003+00:00"}));
}

}  // namespace
}  // namespace sorvanta::test
