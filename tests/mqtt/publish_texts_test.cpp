// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "mqtt/publish_texts.h"
#include "mqtt/record_publisher.h"

namespace sorvanta::test {
namespace {

// Pins the exact wording of the publisher's status line and of the lines meant for the logger,
// comparing whole strings, so that a changed comma, plural or colon fails here. The texts are
// built from plain values, with no broker or event loop. The grouping checked first comes back
// inside whole sentences later, as 1234 does in "1,234 behind".
TEST(PublishTexts, NumbersHaveThousandsSeparators) {
    EXPECT_EQ(text::grouped(0), "0");
    EXPECT_EQ(text::grouped(999), "999");
    EXPECT_EQ(text::grouped(1000), "1,000");
    EXPECT_EQ(text::grouped(1234), "1,234");
    EXPECT_EQ(text::grouped(10'000'000), "10,000,000");
    // The largest 64-bit unsigned value: 20 digits, so a leading group of two and six commas. The
    // group "073" must keep its zero.
    EXPECT_EQ(text::grouped(18'446'744'073'709'551'615ull), "18,446,744,073,709,551,615");
}

TEST(PublishTexts, TheStateSaysWhereTheRecordsGoAndHowManyWait) {
    using Link = PublishState::Link;
    EXPECT_EQ(state_text({Link::kPublishing, "plant.example", 0, false}),
              "Publishing to plant.example: 0 behind");
    EXPECT_EQ(state_text({Link::kAway, "plant.example", 1234, false}), "Broker away: 1,234 behind");
    EXPECT_EQ(state_text({Link::kConnecting, "plant.example", 12, true}),
              "Connecting to plant.example: 12 behind");
}

TEST(PublishTexts, TheLoggerTellsTheBrokerGoingAndComingBack) {
    EXPECT_EQ(text::broker_away_line("plant.example", "Connection refused", 1234),
              "MQTT broker plant.example away (Connection refused): 1,234 records behind, kept "
              "in the data files");
    // A count of one takes the singular "record".
    EXPECT_EQ(text::broker_back_line("plant.example", 1),
              "MQTT broker plant.example back: 1 record caught up");
    EXPECT_EQ(text::broker_back_line("plant.example", 25'000),
              "MQTT broker plant.example back: 25,000 records caught up");
}

TEST(PublishTexts, AFailureIsOneLineForTheLogger) {
    const Message refused = text::login_refused("plant.example", "/home/lab/mqtt-login");
    const std::string line = text::failure_line(refused);
    EXPECT_EQ(line, refused.text + " " + refused.informative);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Without an informative part there must be no trailing space.
    EXPECT_EQ(text::failure_line(Message("Alone.")), "Alone.");
}

}  // namespace
}  // namespace sorvanta::test
