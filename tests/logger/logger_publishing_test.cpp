// SPDX-License-Identifier: GPL-3.0-or-later
// build/sorvanta-logger publishing what a pseudo-terminal instrument sends to Debian's broker on
// a loopback port: every record in order, a kill and a start again, the broker away and back,
// and what it says on standard error about a refused login and a credentials file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mqtt/position_store.h"
#include "mqtt/topic.h"
#include "pty/pty_instrument.h"
#include "tests/logger/logger_run.h"
#include "tests/mqtt/publisher_fixture.h"
#include "tests/mqtt/test_broker.h"
#include "tests/mqtt/test_subscriber.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

// The messages in flight at most, as the logger publishes.
constexpr long long kWindow = 1000;

// The numbers of the numbered records received, in the order they came; the probes that
// synchronised the logger are records too, and are passed over.
std::vector<long long> numbers_received(const TestSubscriber& subscriber) {
    std::vector<long long> numbers;
    for (const Received& message : subscriber.messages()) {
        if (message.payload != kProbe) {
            numbers.push_back(record_number(message.payload));
        }
    }
    return numbers;
}

// Whether every record of [0, count) has come.
bool all_came(const TestSubscriber& subscriber, long long count) {
    long long furthest = -1;
    for (const long long n : numbers_received(subscriber)) {
        if (n == furthest + 1) {
            furthest = n;
        }
    }
    return furthest == count - 1;
}

bool wait_all_came(const TestSubscriber& subscriber, long long count) {
    return QTest::qWaitFor([&] { return all_came(subscriber, count); }, kPatienceMs);
}

std::size_t times_in(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A broker, a subscriber to everything, the instrument as COM6, the data directory, and a
// state directory of the test's own for the publishing position.
class LoggerPublishing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(com6.aliased()) << com6.error();
        broker.start();
        subscriber.emplace(broker.port());
        ASSERT_TRUE(subscriber->wait_subscribed());
    }

    // A settings file that names a credentials file of the given password and mode.
    [[nodiscard]] std::string settings_file(const std::string& password, mode_t mode = 0600) const {
        const std::string login = files.file("mqtt-login");
        write_file(login, std::string("username=") + TestBroker::kPublisherUser +
                              "\npassword=" + password + "\n");
        ::chmod(login.c_str(), mode);
        const std::string settings = files.file("sorvanta.conf");
        write_file(settings, "[settings]\nmqtt_credentials=" + login + "\n");
        return settings;
    }
    [[nodiscard]] std::string settings_file() const {
        return settings_file(TestBroker::kPublisherPassword);
    }

    [[nodiscard]] std::vector<std::string> arguments(const std::string& settings) const {
        return {"--settings",       settings,
                "--port",           "COM6",
                "--data-directory", data.path(),
                "--mqtt-broker",    "mqtt://127.0.0.1:" + std::to_string(broker.port())};
    }

    AliasedInstrument com6{6};
    PtyInstrument& instrument = com6.instrument();
    TempDir data;
    TempDir files;
    TempDir state;
    ScopedEnv state_home{"XDG_STATE_HOME", state.path().c_str()};
    TestBroker broker;
    std::optional<TestSubscriber> subscriber;
};

TEST_F(LoggerPublishing, EveryRecordReachesTheBrokerInOrder) {
    LoggerRun logger(arguments(settings_file()));
    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    constexpr long long kRecords = 20'000;
    ASSERT_TRUE(instrument.write_all(numbered_lines(0, kRecords)));
    ASSERT_TRUE(wait_all_came(*subscriber, kRecords)) << logger.errors();

    expect_all_in_order(numbers_received(*subscriber), kRecords, kWindow);
    const std::vector<Received> messages = subscriber->messages();
    // The start values: the record line as in its file, on the PC's and the port's topic.
    EXPECT_EQ(messages.back().topic, "sorvanta/" + topic_level(this_host_name()) + "/COM6");
    EXPECT_EQ(messages.back().payload, numbered_record(kRecords - 1));
    EXPECT_EQ(logger.errors(), "");
}

// The position a logger kept in the state directory.
std::optional<PublishPosition> kept_position(const std::string& state_home) {
    for (const auto& entry : std::filesystem::directory_iterator(state_home + "/sorvanta")) {
        if (entry.path().extension() == ".position") {
            return parse_position(read_file(entry.path()));
        }
    }
    return std::nullopt;
}

// What of the directory's data files lies past a position: before the first file when it
// names none.
std::string past(const PublishPosition& position) {
    const std::vector<std::string> names = data_file_names(position.directory);
    std::string rest;
    for (const std::string& name : names) {
        if (name < position.at.file) {
            continue;
        }
        std::string bytes = read_file(position.directory + "/" + name);
        if (name == position.at.file) {
            bytes = bytes.substr(std::min<std::size_t>(position.at.offset, bytes.size()));
        }
        rest += bytes;
    }
    return rest;
}

// The broker stalls, so the records pile up unacknowledged; the logger is killed with them in
// the files. Started again, it publishes from the position it kept: none is lost, and what
// comes twice starts at that position and is no more than the window in flight at the kill.
TEST_F(LoggerPublishing, KilledAndStartedAgainItPublishesFromItsPosition) {
    const std::string settings = settings_file();
    {
        LoggerRun first(arguments(settings));
        ASSERT_TRUE(synchronise(first, instrument)) << first.errors();
        ASSERT_TRUE(instrument.write_all(numbered_lines(0, 1000)));
        ASSERT_TRUE(wait_all_came(*subscriber, 1000)) << first.errors();
        // Within a second or two, the position says so: nothing of the files lies past it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<PublishPosition> kept = kept_position(state.path());
                return kept && !kept->at.file.empty() && past(*kept).empty();
            },
            kPatienceMs));
        broker.pause();
        ASSERT_TRUE(instrument.write_all(numbered_lines(1000, 6000)));
        ASSERT_TRUE(first.wait_for_output(numbered_record(5999) + "\n"));
        ASSERT_TRUE(first.signal(SIGKILL));
        EXPECT_EQ(first.wait_for_exit(), std::nullopt);  // killed, not ended
        // Nothing after it was acknowledged: the first record past it is the first written
        // while the broker stalled.
        const std::optional<PublishPosition> kept = kept_position(state.path());
        ASSERT_TRUE(kept.has_value());
        EXPECT_TRUE(past(*kept).starts_with(numbered_record(1000) + "\r\n"));
        broker.resume();
    }
    LoggerRun second(arguments(settings));
    ASSERT_TRUE(synchronise(second, instrument)) << second.errors();
    ASSERT_TRUE(instrument.write_all(numbered_lines(6000, 8000)));
    ASSERT_TRUE(wait_all_came(*subscriber, 8000)) << second.errors();
    const std::vector<long long> numbers = numbers_received(*subscriber);
    // What came twice is what was in flight at the kill, from the position on.
    expect_all_in_order(numbers, 8000, kWindow);
    long long furthest = -1;
    for (const long long n : numbers) {
        if (n <= furthest) {
            EXPECT_EQ(n, 1000);
            break;
        }
        furthest = n;
    }
    EXPECT_EQ(second.errors(), "");
}

// One line when the broker goes away, one when it is back with the records caught up; the
// records meanwhile wait in the data files.
TEST_F(LoggerPublishing, SaysWhenTheBrokerIsAwayAndWhenItIsBack) {
    LoggerRun logger(arguments(settings_file()));
    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    ASSERT_TRUE(instrument.write_all(numbered_lines(0, 10)));
    ASSERT_TRUE(wait_all_came(*subscriber, 10)) << logger.errors();

    broker.stop();
    ASSERT_TRUE(logger.wait_for_errors("\n")) << logger.errors();
    ASSERT_TRUE(instrument.write_all(numbered_lines(10, 510)));
    ASSERT_TRUE(logger.wait_for_output(numbered_record(509) + "\n"));
    broker.start();
    ASSERT_TRUE(wait_all_came(*subscriber, 510)) << logger.errors();
    ASSERT_TRUE(logger.wait_for_errors(" caught up\n")) << logger.errors();

    const std::string lead = "sorvanta-logger: COM6 (" + instrument.slave_path() + "): ";
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> split;
        std::istringstream in(logger.errors());
        for (std::string line; std::getline(in, line);) {
            split.push_back(line);
        }
        return split;
    }();
    ASSERT_EQ(lines.size(), 2U) << logger.errors();
    EXPECT_TRUE(lines[0].starts_with(lead + "MQTT broker 127.0.0.1 away (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" behind, kept in the data files")) << lines[0];
    EXPECT_EQ(lines[1], lead + "MQTT broker 127.0.0.1 back: 500 records caught up");
    expect_all_in_order(numbers_received(*subscriber), 510, kWindow);
}

// A password the broker refuses: one line that says what to mend, and never the password; the
// records go on into the data file.
TEST_F(LoggerPublishing, ARefusedLoginIsOneLineAndTheRecordsGoOn) {
    const std::string wrong = "not-the-password";
    LoggerRun logger(arguments(settings_file(wrong)));
    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    ASSERT_TRUE(instrument.write_all(numbered_lines(0, 100)));
    ASSERT_TRUE(logger.wait_for_output(numbered_record(99) + "\n"));
    ASSERT_TRUE(logger.wait_for_errors("refused the login")) << logger.errors();
    // Tried again after 1 s and 2 s more: still one line for the spell.
    QTest::qWait(3500);
    const std::string errors = logger.errors();
    EXPECT_EQ(times_in(errors, "refused the login"), 1U) << errors;
    EXPECT_NE(errors.find("Check the username= and password= lines of " + files.file("mqtt-login")),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find(wrong), std::string::npos) << errors;
    const std::vector<std::string> names = data_files(data.path());
    ASSERT_EQ(names.size(), 1U);
    EXPECT_NE(read_file(data.file(names[0])).find(numbered_record(99) + "\r\n"), std::string::npos);
    EXPECT_TRUE(numbers_received(*subscriber).empty());
}

// A credentials file others may read is refused before anything is sent: one line saying how
// to mend it, and the logger records on without publishing.
TEST_F(LoggerPublishing, ACredentialsFileOthersMayReadIsRefusedAtStart) {
    LoggerRun logger(arguments(settings_file(TestBroker::kPublisherPassword, 0644)));
    ASSERT_TRUE(logger.wait_for_errors("\n"));
    const std::string login = files.file("mqtt-login");
    EXPECT_EQ(logger.errors(), "sorvanta-logger: COM6 (" + instrument.slave_path() +
                                   "): The MQTT credentials file " + login +
                                   " can be read by others: it is refused. A password file "
                                   "must be readable by its owner alone. Make it so with: "
                                   "chmod 600 " +
                                   login +
                                   " . Nothing is published until then; records go on into "
                                   "the data files.\n");
    ASSERT_TRUE(synchronise(logger, instrument)) << logger.errors();
    ASSERT_TRUE(instrument.write_all(numbered_lines(0, 10)));
    ASSERT_TRUE(logger.wait_for_output(numbered_record(9) + "\n"));
    EXPECT_TRUE(numbers_received(*subscriber).empty());
}

}  // namespace
}  // namespace sorvanta::test
