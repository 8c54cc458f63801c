// SPDX-License-Identifier: GPL-3.0-or-later
// The link's attempts when nothing answers, on a ticker the test moves on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>

#include "mqtt/broker_link.h"
#include "session/qt_ticker.h"
#include "tests/mqtt/test_broker.h"
#include "tests/support/manual_ticker.h"

namespace sorvanta::test {
namespace {

// Runs a BrokerLink over loopback, first against a port that refuses and then against one that
// never answers. The link's waits pass only when the test advances its ManualTicker, while socket
// events arrive in real time through the Qt event loop that QTest turns. The tests therefore
// switch between the two clocks, and CountingListener keeps what the link reported for them to
// compare.
struct CountingListener : LinkListener {
    void on_connected() override { ++connected; }
    void on_done(int /*id*/) override {}
    void on_lost(const LinkLoss& loss) override { losses.push_back(loss); }
    int connected = 0;
    std::vector<LinkLoss> losses;
};

TEST(BrokerLink, TriesAgainAfterOneSecondThenTwiceAsLongUpToThirtySeconds) {
    ManualTicker ticker;
    CountingListener listener;
    LinkConfig config;
    config.broker = {false, "127.0.0.1", free_broker_port()};  // nothing listens there
    BrokerLink link(config, ticker, listener);
    link.start();
    std::vector<long long> waits;
    for (std::size_t attempt = 1; attempt <= 8; ++attempt) {
        // The refusal comes from the kernel, so this waits in real time; the ticker stands still
        // meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.losses.size() == attempt; }, 20000));
        ASSERT_TRUE(link.retry_in().has_value());
        waits.push_back(link.retry_in()->count());
        EXPECT_EQ(listener.losses.back().why, "Connection refused");
        EXPECT_FALSE(listener.losses.back().failure.has_value());
        // Stops 1 ms short of the retry, at 999 ms for the first one. The short real wait that
        // follows gives an attempt made too early the time to fail and be counted.
        ticker.advance(*link.retry_in() - std::chrono::milliseconds(1));
        QTest::qWait(20);
        EXPECT_EQ(listener.losses.size(), attempt);  // not tried before its time
        ticker.advance(std::chrono::milliseconds(1));
    }
    // Doubling 16000 would give 32000, so the sixth wait is the first one held at 30000.
    EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    EXPECT_EQ(listener.connected, 0);
}

TEST(BrokerLink, AnAttemptTheBrokerDoesNotAnswerIsGivenUpAfterTenSeconds) {
    // A listening socket that never accepts: the connection is made by the kernel, and no
    // CONNACK ever comes.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    // The port was left at zero for bind, so the kernel picked a free one; getsockname reads it
    // back for the link's address.
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);

    ManualTicker ticker;
    CountingListener listener;
    LinkConfig config;
    config.broker = {false, "127.0.0.1", ntohs(address.sin_port)};
    BrokerLink link(config, ticker, listener);
    link.start();
    // Real time for the connection itself to be made, so that what runs out below is the wait for
    // the broker's answer.
    QTest::qWait(200);
    EXPECT_TRUE(listener.losses.empty());
    ticker.advance(BrokerLink::kConnectTimeout);
    // No event loop runs between the advance and this check, so the loss has to be reported from
    // within advance.
    ASSERT_EQ(listener.losses.size(), 1u);
    EXPECT_EQ(listener.losses[0].why, "no answer within 10 s");
    ::close(fd);
}

}  // namespace
}  // namespace sorvanta::test
