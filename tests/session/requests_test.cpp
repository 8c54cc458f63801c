// SPDX-License-Identifier: GPL-3.0-or-later
// The requests to a polled instrument on a ticker moved on by hand: when they go, and a spell of
// refusals told once.
#include "session/requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/manual_ticker.h"

namespace sorvanta {
namespace {

using std::chrono::milliseconds;

// The requests over a sending function that notes when each went and refuses while told to.
class RequestsTest : public testing::Test {
  protected:
    [[nodiscard]] std::vector<long> sent_at() const { return at_; }
    [[nodiscard]] long now_ms() const {
        return std::chrono::duration_cast<milliseconds>(ticker.now() - began).count();
    }

    test::ManualTicker ticker;
    const test::ManualTicker::TimePoint began = ticker.now();
    std::vector<long> at_;
    std::vector<std::string> bytes;
    int refusal = 0;  // what the port answers: 0, or a failure number
    int told = 0;
    Requests requests{ticker,
                      [this](std::string_view out) {
                          at_.push_back(now_ms());
                          bytes.emplace_back(out);
                          return refusal;
                      },
                      [this] { ++told; }};
};

TEST_F(RequestsTest, GoAtOnceThenEveryIntervalUntilTheEnd) {
    requests.begin("SI\r\n", milliseconds(200));
    EXPECT_TRUE(requests.asking());
    EXPECT_EQ(sent_at(), std::vector<long>{0});  // as the port opens, before any time passes
    ticker.advance(milliseconds(1000));
    EXPECT_EQ(sent_at(), (std::vector<long>{0, 200, 400, 600, 800, 1000}));
    EXPECT_EQ(bytes.back(), "SI\r\n");
    EXPECT_EQ(requests.sent(), 6u);

    requests.end();
    EXPECT_FALSE(requests.asking());
    ticker.advance(milliseconds(1000));
    EXPECT_EQ(requests.sent(), 6u);
    EXPECT_TRUE(ticker.running().empty());  // nothing left to wake the program

    // The port back: at once again, and the interval counts from then.
    ticker.advance(milliseconds(50));
    requests.begin("SI\r\n", milliseconds(200));
    ticker.advance(milliseconds(200));
    EXPECT_EQ(sent_at(), (std::vector<long>{0, 200, 400, 600, 800, 1000, 2050, 2250}));
}

TEST_F(RequestsTest, AnEmptyRequestAsksNothing) {
    requests.begin("", milliseconds(100));
    ticker.advance(milliseconds(1000));
    EXPECT_FALSE(requests.asking());
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(ticker.running().empty());
}

TEST_F(RequestsTest, ASpellOfRefusalsIsToldOnce) {
    requests.begin("READ?\n", milliseconds(100));
    refusal = 5;
    ticker.advance(milliseconds(300));  // three refused
    EXPECT_EQ(told, 1);
    EXPECT_EQ(requests.refused(), 3u);
    refusal = 0;
    ticker.advance(milliseconds(100));  // one gets out: the spell is over
    refusal = 5;
    ticker.advance(milliseconds(200));
    EXPECT_EQ(told, 2);
    // A new opening of the port: a refusal is news again, even within a spell.
    requests.begin("READ?\n", milliseconds(100));
    EXPECT_EQ(told, 3);
    EXPECT_EQ(requests.sent(), 2u);  // the first, and the one between the spells
}

}  // namespace
}  // namespace sorvanta
