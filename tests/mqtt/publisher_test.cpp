// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher against Debian's broker on loopback, with a subscriber that receives what the
// broker took.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

#include "mqtt/publish_texts.h"
#include "tests/mqtt/publisher_fixture.h"

namespace sorvanta::test {
namespace {

// Runs real publishers against a real broker and compares what a subscriber received with the
// numbered records appended to data files. The usual course is to start, wait until publishing,
// append, nudge, then wait on the subscriber or on the publisher's state; the QTest waits keep the
// Qt event loop turning meanwhile. Records appended after the first start count, since a publisher
// with no kept position begins at the directory's end. kPatience is in milliseconds and is only an
// upper limit: a wait ends as soon as its condition holds.
constexpr int kPatience = 60000;

TEST_F(PublisherTest, HundredThousandRecordsAtFullSpeedAllArriveInOrder) {
    constexpr long long kCount = 100'000;
    auto publisher = start(config());
    ASSERT_TRUE(wait_publishing(*publisher));
    // Written as fast as the files take them, in pieces as a busy line's reads would be.
    const std::string file = data_file("20270102.txt");
    // A hundred pieces of 1,000 lines, with no wait between them, so the publisher has to work off
    // a backlog.
    for (long long n = 0; n < kCount; n += 1000) {
        append_to_data_file(file, numbered_lines(n, n + 1000));
        publisher->nudge();
    }
    ASSERT_TRUE(subscriber->wait_for(kCount, kPatience)) << subscriber->count();
    const std::vector<long long> numbers = received_numbers(*subscriber);
    // The exact size matters besides the order: over an unbroken connection no record may come
    // twice, even at QoS 1.
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kCount));
    for (long long n = 0; n < kCount; ++n) {
        ASSERT_EQ(numbers[n], n);
    }
    const std::vector<Received> messages = subscriber->messages();
    EXPECT_EQ(messages.front().topic, "sorvanta/test/COM1");
    EXPECT_EQ(messages.front().payload, numbered_record(0));  // the line as the file holds it
    // Waited for, not read at once: the subscriber can have the last record before the publisher
    // has the broker's acknowledgement of it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return publisher->state().behind == 0; }, kPatience));
    EXPECT_EQ(state_text(publisher->state()), "Publishing to 127.0.0.1: 0 behind");
}

// Three batches of 10,000 go into one file: before, during and after an outage. Nothing may be
// lost, and records may repeat only within a bounded step back.
TEST_F(PublisherTest, RecordsWrittenWhileTheBrokerIsAwayArriveOnceItIsBack) {
    constexpr long long kCount = 30'000;
    PublisherConfig made = config(1, PayloadForm::kJson);
    auto publisher = start(made);
    ASSERT_TRUE(wait_publishing(*publisher));
    const std::string file = data_file("20270102.txt");
    long long written = 0;
    // Carries the numbering on from batch to batch, so the file holds 0 to 29,999 without a gap.
    const auto write_some = [&](long long count) {
        append_to_data_file(file, numbered_lines(written, written + count));
        written += count;
        publisher->nudge();
    };
    write_some(10'000);
    // Stopped mid-stream, with messages in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber->count() >= 2'000; }, kPatience));
    broker.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return publisher->state().link == PublishState::Link::kAway; }, kPatience));
    write_some(10'000);
    // Leaves time for attempts to reconnect; the outage must still be told only once.
    QTest::qWait(1500);
    const PublishState away = publisher->state();
    // A lower limit only: the 10,000 lines written during the outage, plus whatever of the first
    // batch was not yet acknowledged. The text below is therefore built from the same snapshot's
    // count.
    EXPECT_GE(away.behind, 10'000u);
    EXPECT_EQ(state_text(away), "Broker away: " + text::grouped(away.behind) + " behind");
    ASSERT_EQ(told.away.size(), 1u);
    EXPECT_TRUE(told.away[0].starts_with("MQTT broker 127.0.0.1 away (")) << told.away[0];

    broker.start();
    write_some(kCount - written);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The number of messages cannot end this wait, because resent records count too. The
            // last record's number and an empty backlog do.
            const std::vector<long long> numbers = received_numbers(*subscriber);
            return !numbers.empty() && numbers.back() == kCount - 1 &&
                   publisher->state().behind == 0;
        },
        kPatience));
    // What was in flight at the stop may come again, so a step back can span about a window. The
    // limit passed is 20 above it.
    expect_all_in_order(received_numbers(*subscriber), kCount,
                        static_cast<long long>(made.window) + 20);
    // Each message names its file and the offset of its line, so a repeat is known for one.
    const std::vector<Received> messages = subscriber->messages();
    const std::string& first = messages.front().payload;
    EXPECT_NE(first.find("\"file\":\"" + file + "\""), std::string::npos) << first;
    // Record 0 starts right after the 39-byte header, so its offset is 39, counted from zero. The
    // closing brace in the search keeps 39 from matching the start of a longer number such as 390.
    EXPECT_NE(first.find("\"offset\":" + std::to_string(std::string(kTestHeader).size()) + "}"),
              std::string::npos)
        << first;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.back.empty(); }, kPatience));
    EXPECT_TRUE(told.back[0].starts_with("MQTT broker 127.0.0.1 back: ")) << told.back[0];
    EXPECT_TRUE(told.back[0].ends_with(" records caught up")) << told.back[0];
    // An outage goes to the away and back lines and does not count as a failure.
    EXPECT_TRUE(told.failures.empty());
}

TEST_F(PublisherTest, ABrokerThatTakesNothingHoldsUpNeitherTheLoopNorTheFiles) {
    PublisherConfig made = config();
    auto publisher = start(made);
    ASSERT_TRUE(wait_publishing(*publisher));
    // The connection was made before the pause, so this is a broker that stops answering, not one
    // that is gone.
    broker.pause();
    const std::string file = data_file("20270102.txt");
    // The event loop goes on turning while records pile up in the file.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(10);
    for (long long n = 0; n < 50'000; n += 5'000) {
        append_to_data_file(file, numbered_lines(n, n + 5'000));
        publisher->nudge();
        QTest::qWait(50);
    }
    // Records in flight still count as behind until acknowledged, so the figure is the full 50,000
    // and not 50,000 less the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return publisher->state().behind == 50'000; }, kPatience));
    // No more is read than the window holds: the rest stays on the disk.
    EXPECT_EQ(publisher->in_flight(), made.window);
    // The ten waits of 50 ms alone leave room for about 50 turns of the 10 ms timer. Asking for
    // more than 10 allows for a slow machine but still fails if the publisher blocks the loop.
    EXPECT_GT(turns, 10);
    broker.resume();
    ASSERT_TRUE(subscriber->wait_for(50'000, kPatience));
    // With a window of 1 no step back is allowed: after record 41 another 41 would pass, but 40
    // would fail.
    expect_all_in_order(received_numbers(*subscriber), 50'000, 1);
}

TEST_F(PublisherTest, StartsWhereTheLastOneStopped) {
    const std::string file = data_file("20270102.txt");
    append_to_data_file(file, numbered_lines(0, 10));  // before publishing: not published
    {
        // Lives only in this block, because a second publisher of the same position file is
        // refused while the first one runs.
        auto publisher = start(config());
        ASSERT_TRUE(wait_publishing(*publisher));
        append_to_data_file(file, numbered_lines(10, 20));
        publisher->nudge();
        ASSERT_TRUE(subscriber->wait_for(10, kPatience));
        // Everything must be acknowledged before the publisher goes. Otherwise the next one could
        // send some records again, and the exact count of 20 below would fail.
        ASSERT_TRUE(QTest::qWaitFor([&] { return publisher->state().behind == 0; }, kPatience));
    }
    append_to_data_file(file, numbered_lines(20, 30));  // while none publishes
    // Gets no nudge: starting must be enough to find the ten lines written meanwhile.
    auto publisher = start(config());
    ASSERT_TRUE(subscriber->wait_for(20, kPatience));
    // Gives surplus messages time to arrive, so that the exact count can catch them.
    QTest::qWait(200);
    const std::vector<long long> numbers = received_numbers(*subscriber);
    ASSERT_EQ(numbers.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(numbers[i], i + 10);
    }
}

TEST_F(PublisherTest, RecordsAcrossMidnightAndTheHoursArriveInTheirFilesOrder) {
    auto publisher = start(config());
    ASSERT_TRUE(wait_publishing(*publisher));
    // Daily files for two days, then hourly ones, each begun after the last; the first day's
    // last line is cut short (a kill mid-write), which the next day's file shows will never end.
    append_to_data_file(data_file("20270102.txt"), numbered_lines(0, 5) + "N=0000005,cut");
    append_to_data_file(data_file("20270103.txt"), numbered_lines(6, 10));
    append_to_data_file(data_file("20270103_23.txt"), numbered_lines(10, 15));
    append_to_data_file(data_file("20270104_00.txt"), numbered_lines(15, 20));
    append_to_data_file(data_file("20270104_01.txt"), numbered_lines(20, 25));
    // Only the newest file is announced. The publisher has to find the four before it by itself
    // and finish them in order.
    publisher->on_data_file_made(data_file("20270104_01.txt"));
    ASSERT_TRUE(subscriber->wait_for(25, kPatience));
    QTest::qWait(100);
    const std::vector<Received> messages = subscriber->messages();
    ASSERT_EQ(messages.size(), 25u);
    // One count runs across all five files: 0 to 4 and the cut 5, then 6 to 9, 10 to 14, 15 to 19
    // and 20 to 24, which makes 25 messages.
    long long expected = 0;
    for (const Received& message : messages) {
        EXPECT_EQ(record_number(message.payload), expected++) << message.payload;
    }
    // The cut line goes out as it stands, though no line end follows it.
    EXPECT_EQ(messages[5].payload, "N=0000005,cut");
}

TEST_F(PublisherTest, AWrongPasswordIsAFailureThatSaysWhatToFix) {
    PublisherConfig made = config();
    made.link.credentials->password = "wrong";
    made.link.credentials_path = "/home/lab/.config/sorvanta/mqtt-login";
    // A refused login does not make the start fail: the publisher exists, and the refusal comes
    // later through the listener.
    auto publisher = start(made);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.failures.empty(); }, kPatience));
    const Message& failure = told.failures[0];
    // Mosquitto refuses a wrong password as "not authorised".
    EXPECT_EQ(failure.text, "The MQTT broker 127.0.0.1 refused the login: not authorised.");
    EXPECT_NE(failure.informative.find("/home/lab/.config/sorvanta/mqtt-login"), std::string::npos);
    // The password used here is the word "wrong", so these two checks show that it appears in
    // neither text.
    EXPECT_EQ(failure.text.find("wrong"), std::string::npos);
    EXPECT_EQ(failure.informative.find("wrong"), std::string::npos);
    EXPECT_EQ(publisher->state().link, PublishState::Link::kAway);
    // The same refusal at the next attempt is not told again.
    QTest::qWait(1500);
    EXPECT_EQ(told.failures.size(), 1u);
}

TEST_F(PublisherTest, MqttVersion5PublishesToo) {
    PublisherConfig made = config();
    made.link.version = MqttVersion::kV5;
    auto publisher = start(made);
    ASSERT_TRUE(wait_publishing(*publisher));
    append_to_data_file(data_file("20270102.txt"), numbered_lines(0, 100));
    publisher->nudge();
    ASSERT_TRUE(subscriber->wait_for(100, kPatience));
    EXPECT_EQ(received_numbers(*subscriber).back(), 99);

    made.link.credentials->password = "wrong";
    // The first publisher is still running and holds its position file, so the second needs one of
    // its own.
    made.position_file = state.file("other.position");
    auto refused = start(made);
    // Both publishers tell the same listener, but the first is logged in, so the failure is the
    // second one's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.failures.empty(); }, kPatience));
    EXPECT_EQ(told.failures[0].text,
              "The MQTT broker 127.0.0.1 refused the login: not authorised.");
}

TEST_F(PublisherTest, AtQos0RecordsArriveAndThePositionMovesOnAsTheyAreSent) {
    auto publisher = start(config(0));
    ASSERT_TRUE(wait_publishing(*publisher));
    const std::string file = data_file("20270102.txt");
    append_to_data_file(file, numbered_lines(0, 5000));
    publisher->nudge();
    ASSERT_TRUE(subscriber->wait_for(5000, kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return publisher->state().behind == 0; }, kPatience));
    // The position is the byte just past the last line: 39 bytes of header and 5,000 lines of 26
    // bytes give 130,039. At QoS 0 the broker acknowledges nothing, so sending alone has to move
    // it there.
    EXPECT_EQ(publisher->position().at,
              (DataPosition{"20270102.txt",
                            std::string(kTestHeader).size() + numbered_lines(0, 5000).size()}));
}

TEST_F(PublisherTest, AnotherDataDirectoryIsPublishedFromItsEnd) {
    auto publisher = start(config());
    ASSERT_TRUE(wait_publishing(*publisher));
    TempDir other;
    append_to_data_file(other.file("20270102.txt"), numbered_lines(0, 10));
    publisher->set_data_directory(other.path());
    // Read without a wait: the change of directory itself must set the position to the end of the
    // newest file, here 39 + 10 * 26 = 299.
    EXPECT_EQ(publisher->position(),
              (PublishPosition{other.path(),
                               {"20270102.txt",
                                std::string(kTestHeader).size() + numbered_lines(0, 10).size()}}));
    append_to_data_file(other.file("20270102.txt"), numbered_lines(10, 15));
    publisher->nudge();
    ASSERT_TRUE(subscriber->wait_for(5, kPatience));
    QTest::qWait(100);
    EXPECT_EQ(received_numbers(*subscriber), (std::vector<long long>{10, 11, 12, 13, 14}));

    // Started again on the first directory, whose records meanwhile were left behind: from
    // its end too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return publisher->state().behind == 0; }, kPatience));
    publisher.reset();
    append_to_data_file(data_file("20270102.txt"), numbered_lines(100, 105));
    // The kept position names the other directory, so it does not apply to this one. Records 100
    // to 104 are skipped, and only 105 and 106 follow the five already received.
    publisher = start(config());
    ASSERT_TRUE(wait_publishing(*publisher));
    append_to_data_file(data_file("20270102.txt"), numbered_lines(105, 107));
    publisher->nudge();
    ASSERT_TRUE(subscriber->wait_for(7, kPatience));
    QTest::qWait(100);
    EXPECT_EQ(received_numbers(*subscriber),
              (std::vector<long long>{10, 11, 12, 13, 14, 105, 106}));
}

TEST_F(PublisherTest, ASecondPublisherOfTheSamePositionIsRefused) {
    auto publisher = start(config());
    // Called directly, since the fixture's start() expects no failure. The refusal comes back from
    // the call itself and needs no event loop.
    RecordPublisher::Started second = RecordPublisher::start(config(), ticker, &told);
    EXPECT_EQ(second.publisher, nullptr);
    ASSERT_TRUE(second.failure.has_value());
    EXPECT_EQ(second.failure->text,
              "Another program publishes the records of this settings file and port already.");
}

// TLS against the broker's TLS listeners, with the test authority's certificates.
TEST_F(PublisherTest, OverTlsTheBrokersCertificateIsVerified) {
    const TestCertificates& certificates = test_certificates();
    PublisherConfig made = config();
    made.link.broker = {true, "127.0.0.1", broker.tls_port()};
    made.link.ca_file = certificates.ca;
    auto publisher = start(made);
    ASSERT_TRUE(wait_publishing(*publisher));
    append_to_data_file(data_file("20270102.txt"), numbered_lines(0, 100));
    publisher->nudge();
    ASSERT_TRUE(subscriber->wait_for(100, kPatience));
    // Gives up the position file, which the next publisher uses too.
    publisher.reset();

    // The broker's certificate is signed by an authority this one does not trust.
    made.link.ca_file = certificates.other_ca;
    auto untrusting = start(made);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.failures.empty(); }, kPatience));
    EXPECT_TRUE(told.failures[0].text.starts_with(
        "The TLS connection to the MQTT broker 127.0.0.1 failed: "))
        << told.failures[0].text;
    EXPECT_NE(told.failures[0].text.find("certificate verify failed"), std::string::npos)
        << told.failures[0].text;
    EXPECT_NE(told.failures[0].informative.find("mqtt_ca_file"), std::string::npos);
    // Asks only that it is not publishing: away and connecting both fit, whatever the retries are
    // doing at this moment.
    EXPECT_NE(untrusting->state().link, PublishState::Link::kPublishing);
}

TEST_F(PublisherTest, OverTlsABrokerThatAsksForAClientCertificateGetsOne) {
    const TestCertificates& certificates = test_certificates();
    PublisherConfig made = config();
    made.link.broker = {true, "127.0.0.1", broker.client_certificate_port()};
    made.link.ca_file = certificates.ca;
    made.link.client_certificate = certificates.client_certificate;
    made.link.client_key = certificates.client_key;
    auto publisher = start(made);
    ASSERT_TRUE(wait_publishing(*publisher));
    append_to_data_file(data_file("20270102.txt"), numbered_lines(0, 10));
    publisher->nudge();
    ASSERT_TRUE(subscriber->wait_for(10, kPatience));
    publisher.reset();

    made.link.client_certificate.clear();
    // Certificate and key are cleared together, so that the broker's demand is what fails, not
    // half a pair of files.
    made.link.client_key.clear();
    auto without = start(made);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.failures.empty(); }, kPatience));
    // These words come from the TLS alert by which the broker turns down a client without a
    // certificate; the check of the broker's own certificate still succeeds.
    EXPECT_NE(told.failures[0].text.find("certificate required"), std::string::npos)
        << told.failures[0].text;
    EXPECT_NE(told.failures[0].informative.find("mqtt_client_certificate"), std::string::npos);
}

TEST_F(PublisherTest, ATlsFileThatIsMissingIsAFailureNamingTheSettings) {
    PublisherConfig made = config();
    made.link.broker = {true, "127.0.0.1", broker.tls_port()};
    // The path lies in the test's own empty directory, so the file is sure to be missing.
    made.link.ca_file = data.file("no-such-ca.crt");
    // As with a refused login, the start succeeds and the listener is told of the failure.
    auto publisher = start(made);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.failures.empty(); }, kPatience));
    EXPECT_TRUE(told.failures[0].text.starts_with("The TLS files for MQTT cannot be used: "))
        << told.failures[0].text;
    EXPECT_NE(told.failures[0].informative.find("mqtt_ca_file"), std::string::npos);
}

}  // namespace
}  // namespace sorvanta::test
