// SPDX-License-Identifier: GPL-3.0-or-later
// A publisher killed without a chance to keep its position, and started again.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QTest>

#include "tests/mqtt/publisher_fixture.h"

extern char** environ;

namespace sorvanta::test {
namespace {

// The child publisher, started and killed by the test.
class ChildPublisher {
  public:
    ChildPublisher(const TestBroker& broker, const std::string& data, const std::string& position) {
        std::vector<std::string> all{
            MQTT_PUBLISHER_CHILD,       std::to_string(broker.port()), data, position,
            TestBroker::kPublisherUser, TestBroker::kPublisherPassword};
        std::vector<char*> argv;
        for (std::string& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    ~ChildPublisher() { kill(); }
    ChildPublisher(const ChildPublisher&) = delete;
    ChildPublisher& operator=(const ChildPublisher&) = delete;

    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

TEST_F(PublisherTest, APublisherKilledMidStreamResumesFromItsPositionAndLosesNothing) {
    constexpr long long kCount = 60'000;
    const std::string file = data_file("20270102.txt");
    const std::string position = state.file("mqtt-child.position");
    // The position starts at the directory's end: the header of a file made beforehand.
    append_to_data_file(file, "");
    long long written = 0;
    {
        ChildPublisher first(broker, data.path(), position);
        QTest::qWait(300);
        for (; written < 40'000; written += 2'000) {
            append_to_data_file(file, numbered_lines(written, written + 2'000));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber->count() >= 10'000; }, 60000));
        first.kill();  // SIGKILL: nothing of the publisher's runs any more
    }
    const std::size_t before_restart = subscriber->count();
    append_to_data_file(file, numbered_lines(written, kCount));
    ChildPublisher second(broker, data.path(), position);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<long long> numbers = received_numbers(*subscriber);
            return !numbers.empty() && numbers.back() == kCount - 1;
        },
        60000));
    // The position was kept within a second of the kill: what was published after it comes
    // again, every record at least once and in order.
    expect_all_in_order(received_numbers(*subscriber), kCount, kCount);
    RecordProperty("received_before_restart", static_cast<int>(before_restart));
}

}  // namespace
}  // namespace sorvanta::test
