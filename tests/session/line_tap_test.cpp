// SPDX-License-Identifier: GPL-3.0-or-later
// The session's port with its line watched: what passes is told as it passes, events after the
// bytes that came before them, and nothing changes on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/line_tap.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scripted_port.h"

namespace sorvanta {
namespace {

// What a watcher was told, in order: "rx:<bytes>", "tx:<bytes>", "event:<code>".
struct Watcher final : LineListener {
    void on_received(std::string_view bytes, LocalTime /*arrived*/) override {
        told.push_back("rx:" + std::string(bytes));
    }
    void on_sent(std::string_view bytes, LocalTime /*sent*/) override {
        told.push_back("tx:" + std::string(bytes));
    }
    void on_line_event(const PortEvent& event, LocalTime /*at*/) override {
        told.push_back("event:" + std::to_string(static_cast<int>(event.line_event)));
    }
    std::vector<std::string> told;
};

class Tap : public testing::Test {
  protected:
    Tap() { (void)tap.open(PortConfig{}); }

    std::string read_all() {
        std::string taken;
        while (tap.waiting() > 0) {
            taken += tap.read(1).bytes;
        }
        return taken;
    }

    test::ScriptedPort port;
    test::FixedClock clock{test::may25(10, 47, 0)};
    LineTap tap{port, clock.clock()};
    Watcher watcher;
    const PortEvent frame{.kind = PortEvent::Kind::kLineEvent, .line_event = LineEvent::kFrame};
};

TEST_F(Tap, UnwatchedItPassesEverythingAndTellsNothing) {
    port.arrive("AB\r");
    tap.event(frame);
    EXPECT_EQ(read_all(), "AB\r");
    EXPECT_FALSE(tap.write("P\r"));
    const auto watching = tap.subscribe(watcher);
    EXPECT_TRUE(watcher.told.empty());
}

TEST_F(Tap, WatchedItTellsTheBytesAsTheyAreTakenAndSent) {
    const auto watching = tap.subscribe(watcher);
    port.arrive("AB\r");
    EXPECT_EQ(read_all(), "AB\r");
    EXPECT_FALSE(tap.write("P\r"));
    EXPECT_EQ(watcher.told, (std::vector<std::string>{"rx:A", "rx:B", "rx:\r", "tx:P\r"}));
    // What the port did not take was not sent.
    tap.close();
    EXPECT_TRUE(tap.write("Q\r"));
    EXPECT_EQ(watcher.told.back(), "tx:P\r");
}

TEST_F(Tap, AnEventComesAfterTheBytesThatWaitedBeforeIt) {
    const auto watching = tap.subscribe(watcher);
    port.arrive("12");
    tap.event(frame);  // the line's error came after "12", which waits to be taken
    port.arrive("3");
    EXPECT_EQ(read_all(), "123");
    tap.event(frame);  // nothing waits: told at once
    EXPECT_EQ(watcher.told,
              (std::vector<std::string>{"rx:1", "rx:2", "event:1004", "rx:3", "event:1004"}));
}

TEST_F(Tap, AnEventWhoseBytesAreDiscardedIsToldAtOnce) {
    const auto watching = tap.subscribe(watcher);
    port.arrive("12");
    tap.event(frame);
    tap.discard();
    EXPECT_EQ(watcher.told, std::vector<std::string>{"event:1004"});
}

}  // namespace
}  // namespace sorvanta
