// SPDX-License-Identifier: GPL-3.0-or-later
// The watch's second way of bringing a port back: a device server on the network, which has no
// device to look for, is tried again on a wait that doubles from a second to half a minute, on
// a ticker the test moves on. (The look for a pulled adapter's device is tested with the
// session over a pseudo-terminal, in tests/reliability.)
#include "session/reconnect_watch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "tests/support/manual_ticker.h"
#include "tests/support/null_port.h"

namespace sorvanta::test {
namespace {

using std::chrono::milliseconds;

// A device server's port as the watch sees it: its opening goes on after open() returns, and
// the test says how it ends. Bytes of the lost link may still wait.
class ServerPort final : public NullPort {
  public:
    PortError open(const PortConfig& config) override {
        ++opens;
        opened_with = config;
        return PortError{refuse};
    }
    [[nodiscard]] std::size_t waiting() override { return left; }

    int opens = 0;
    PortConfig opened_with;
    int refuse = 0;        // open() fails at once with this
    std::size_t left = 0;  // bytes of the lost link not taken yet
};

class RetryWatch : public testing::Test {
  protected:
    // A try that failed, as the port tells it some time after open() returned.
    void try_fails() { watch.tried_and_failed(config); }

    const PortConfig config{NetworkAddress{"rfc2217", "127.0.0.1", 4001}, 19200, {}};
    ServerPort port;
    ManualTicker ticker;
    int reopened = 0;
    int reconnected = 0;
    ReconnectWatch watch{port, ticker,
                         ReconnectWatch::Hooks{
                             .device_of = [](const PortLocation&) { return std::string(); },
                             .reopened = [this] { ++reopened; },
                             .reconnected = [this] { ++reconnected; },
                         }};
};

TEST_F(RetryWatch, ALostLinkIsTriedAfterASecondThenTwiceAsLongUpToHalfAMinute) {
    watch.begin(config);
    EXPECT_TRUE(watch.watching());
    const std::vector<milliseconds> waits{
        milliseconds(1000),  milliseconds(2000),  milliseconds(4000),  milliseconds(8000),
        milliseconds(16000), milliseconds(30000), milliseconds(30000),
    };
    for (std::size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ticker.running(), std::vector<milliseconds>{waits[i]});
        ticker.advance(waits[i] - milliseconds(1));
        EXPECT_EQ(port.opens, static_cast<int>(i));
        ticker.advance(milliseconds(1));
        EXPECT_EQ(port.opens, static_cast<int>(i + 1));
        EXPECT_EQ(reopened, port.opens) << "the loop drops what the new connection begins with";
        EXPECT_EQ(port.opened_with, config);
        // The try is under way: nothing else is tried meanwhile, however long it takes.
        EXPECT_TRUE(ticker.running().empty());
        EXPECT_TRUE(watch.watching());
        try_fails();
    }
    EXPECT_EQ(reconnected, 0);
}

TEST_F(RetryWatch, ALineUpAfterATryIsAReconnectionAndTheWaitStartsAfresh) {
    watch.begin(config);
    ticker.advance(milliseconds(1000));
    try_fails();
    ticker.advance(milliseconds(2000));
    ASSERT_EQ(port.opens, 2);
    EXPECT_TRUE(watch.line_up());
    EXPECT_EQ(reconnected, 1);
    EXPECT_FALSE(watch.watching());
    EXPECT_TRUE(ticker.running().empty());

    // Lost again: a second, as the first time.
    watch.begin(config);
    EXPECT_EQ(ticker.running(), std::vector<milliseconds>{milliseconds(1000)});
}

TEST_F(RetryWatch, AnOpeningOfTheRunsOwnThatFailedIsTriedTheSameWay) {
    try_fails();
    EXPECT_TRUE(watch.watching());
    EXPECT_EQ(ticker.running(), std::vector<milliseconds>{milliseconds(1000)});
    // The run's own opening coming up is no reconnection.
    EXPECT_FALSE(watch.line_up());
    ticker.advance(milliseconds(1000));
    EXPECT_EQ(port.opens, 1);
    try_fails();
    EXPECT_EQ(ticker.running(), std::vector<milliseconds>{milliseconds(2000)});
}

TEST_F(RetryWatch, BytesOfTheLostLinkAreTakenBeforeATry) {
    port.left = 5;
    watch.begin(config);
    ticker.advance(milliseconds(3000));
    EXPECT_EQ(port.opens, 0) << "opening would discard them";
    port.left = 0;
    ticker.advance(ReconnectWatch::kLookInterval);
    EXPECT_EQ(port.opens, 1);
}

TEST_F(RetryWatch, AnOpeningRefusedAtOnceWaitsTwiceAsLongForTheNext) {
    port.refuse = EINVAL;
    watch.begin(config);
    ticker.advance(milliseconds(1000));
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(ticker.running(), std::vector<milliseconds>{milliseconds(2000)});
}

TEST_F(RetryWatch, StopEndsTheTries) {
    watch.begin(config);
    ticker.advance(milliseconds(1000));
    try_fails();
    watch.end();
    EXPECT_FALSE(watch.watching());
    ticker.advance(std::chrono::minutes(5));
    EXPECT_EQ(port.opens, 1);
    // A try under way when the run stopped is forgotten: its line coming up is no reconnection.
    watch.begin(config);
    ticker.advance(milliseconds(1000));
    watch.end();
    EXPECT_FALSE(watch.line_up());
    EXPECT_EQ(reconnected, 0);
}

}  // namespace
}  // namespace sorvanta::test
