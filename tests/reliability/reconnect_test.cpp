// SPDX-License-Identifier: GPL-3.0-or-later
// An adapter pulled out during a run and plugged back in: the same COM number is opened again
// without STOP and START, the partial lines on either side of the pull are dropped, and every
// whole line from before and after is recorded once, in order. The watch looks once a second,
// so each of these takes a second or two.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTest>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "session/reconnect_watch.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/waiting.h"

namespace sorvanta {
namespace {

constexpr std::string_view kDisconnected = "Com1 : Disconnection detected";
constexpr std::string_view kReconnected = "Com1 : Reconnected";

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

class Reconnect : public test::ReliabilityTest {
  protected:
    [[nodiscard]] const ReconnectWatch& watch() const { return session.reconnect_watch(); }

    // A step: the watch looks `count` more times; whether it opened the port meanwhile is
    // noted.
    test::Script::Step watch_looks(int count, bool& opened_meanwhile) {
        auto until = std::make_shared<int>(-1);
        return [this, count, until, &opened_meanwhile] {
            if (*until < 0) {
                *until = watch().looks() + count;
            }
            opened_meanwhile = opened_meanwhile || port.is_open();
            return watch().looks() >= *until;
        };
    }

    // A step: everything sent so far has been taken by the loop, nothing waits in the line or
    // in the component's buffer.
    test::Script::Step all_taken() {
        return [this] { return instrument().unread_by_program() == 0 && port.waiting() == 0; };
    }
};

// A step: this much real time passes. Nothing is asserted on how long anything took.
test::Script::Step time_passes(std::chrono::milliseconds span) {
    auto until = std::make_shared<std::chrono::steady_clock::time_point>();
    return [span, until] {
        const auto now = std::chrono::steady_clock::now();
        if (*until == std::chrono::steady_clock::time_point{}) {
            *until = now + span;
        }
        return now >= *until;
    };
}

TEST_F(Reconnect, SameComNumberComesBackWithoutStopAndStart) {
    bool open_after_reconnect = false;
    SessionPhase phase_after_reconnect = SessionPhase::kIdle;
    start_run()
        .feed(std::string(test::kPreamble) + test::numbered_lines("L", 1, 300) + "HALF-A-LINE")
        .until_shown_last("L000300");
    then(all_taken())
        // The old line goes away in the middle of a line, and another instrument takes its COM
        // number; what it sends before the port is open again waits in its line.
        .act([this] { plug_in_instrument(); })
        .feed("TAIL-OF-A-LINE\r\n" + test::numbered_lines("N", 1, 200))
        .then([this] { return events.label == kReconnected; })
        .act([&] {
            open_after_reconnect = port.is_open();
            phase_after_reconnect = phase();
        })
        .until_shown_last("N000200")
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_TRUE(open_after_reconnect);
    EXPECT_EQ(phase_after_reconnect, SessionPhase::kReceiving);  // the same run went on
    expect_records_on_disk(joined(test::after_first(test::numbered_records("L", 1, 300)),
                                  test::numbered_records("N", 1, 200)));
    EXPECT_EQ(events.label, kReconnected);
    EXPECT_EQ(events.beeps, 1);  // the disconnection; coming back is no alarm
    EXPECT_TRUE(events.messages.empty());
    EXPECT_TRUE(session.kept().empty());
    EXPECT_FALSE(watch().watching());
}

TEST_F(Reconnect, WatchKeepsLookingQuietlyUntilThePortOpens) {
    bool opened_while_gone = false;
    bool opened_while_no_terminal = false;
    bool opened_while_busy = false;
    int lock = -1;
    start_run()
        .feed(std::string(test::kPreamble) + test::numbered_lines("L", 1, 20))
        .until_shown_last("L000020");
    then(all_taken())
        .act([this] { ASSERT_TRUE(com1.unplug()) << com1.error(); })
        .then([this] { return events.label == kDisconnected && watch().watching(); })
        // Nothing at the end of the alias.
        .then(watch_looks(2, opened_while_gone))
        // Something that is no serial line there: opening it fails.
        .act([this] { test::write_file(com1.unplugged_device(), ""); })
        .then(watch_looks(1, opened_while_no_terminal))
        // The line is back, but someone else holds it.
        .act([&] {
            ::unlink(com1.unplugged_device().c_str());
            plug_in_instrument();
            lock = ::open(instrument().slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ASSERT_GE(lock, 0);
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        })
        .then(watch_looks(1, opened_while_busy))
        .act([&] { ::close(lock); })
        .then([this] { return events.label == kReconnected; })
        .feed("TAIL\r\n" + test::numbered_lines("N", 1, 20))
        .until_shown_last("N000020")
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_FALSE(opened_while_gone);
    EXPECT_FALSE(opened_while_no_terminal);
    EXPECT_FALSE(opened_while_busy);
    expect_records_on_disk(joined(test::after_first(test::numbered_records("L", 1, 20)),
                                  test::numbered_records("N", 1, 20)));
    EXPECT_TRUE(events.messages.empty());  // looks that fail are quiet
    EXPECT_EQ(events.beeps, 1);
}

TEST_F(Reconnect, StopWhileWatchingEndsTheWatch) {
    int looks_at_stop = 0;
    start_run()
        .feed(std::string(test::kPreamble) + test::numbered_lines("L", 1, 5))
        .until_shown_last("L000005");
    then(all_taken())
        .act([this] { ASSERT_TRUE(com1.unplug()) << com1.error(); })
        .then([this] { return watch().watching(); })
        .act([&] {
            stop();
            looks_at_stop = watch().looks();
            plug_in_instrument();
        })
        .feed(test::numbered_lines("N", 1, 5))
        // Longer than two looks' interval: a watch still on would have opened the port.
        .then(time_passes(ReconnectWatch::kLookInterval * 5 / 2));
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_FALSE(watch().watching());
    EXPECT_EQ(watch().looks(), looks_at_stop);
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(instrument().unread_by_program(), test::numbered_lines("N", 1, 5).size());
    EXPECT_EQ(events.label, kDisconnected);
    EXPECT_EQ(phase(), SessionPhase::kStopped);
    EXPECT_EQ(test::first_difference(test::after_first(test::numbered_records("L", 1, 5)),
                                     disk().records),
              "");
}

TEST_F(Reconnect, BytesBufferedBeforeThePullAreAllRecordedBeforeTheReopening) {
    // Synchronisation takes the first line ends one byte a tick, and no more than these.
    constexpr std::size_t kSyncBytes = std::string_view("s1\r\ns2\r\ns3\r\n").size();
    const std::string sent =
        std::string(test::kPreamble) + test::numbered_lines("L", 1, 300) + "HALF";
    // The loop stands still as receiving begins, while the watch looks twice with the lines
    // from before the pull still waiting in the component's buffer.
    bool held = false;
    bool opened_while_waiting = false;
    events.on_each_phase = [&](SessionPhase phase) {
        if (held || phase != SessionPhase::kReceiving) {
            return;
        }
        held = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch().looks() >= 2 || port.is_open(); },
                                    test::kPatienceMs));
        opened_while_waiting = port.is_open();
        EXPECT_GT(port.waiting(), 0U);
    };
    start_run()
        .feed(sent)
        // The line goes while the loop is still synchronising, everything else waiting in the
        // component's buffer, and another instrument takes the COM number at once.
        .then([&] {
            return phase() == SessionPhase::kInitializing &&
                   static_cast<int>(port.waiting()) >= static_cast<int>(sent.size() - kSyncBytes);
        })
        .act([this] { plug_in_instrument(); })
        .feed("TAIL\r\n" + test::numbered_lines("N", 1, 50))
        .until_shown_last("N000050")
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_TRUE(held);
    EXPECT_FALSE(opened_while_waiting);
    expect_records_on_disk(joined(test::after_first(test::numbered_records("L", 1, 300)),
                                  test::numbered_records("N", 1, 50)));
    EXPECT_EQ(events.label, kReconnected);
    EXPECT_TRUE(events.messages.empty());
}

struct StartCase {
    const char* name;
    bool plugged_back;  // the instrument is back before START
    std::string_view label;
    std::vector<std::string> messages;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartAfterUnplug : public Reconnect, public testing::WithParamInterface<StartCase> {};

TEST_P(StartAfterUnplug, LabelSaysWhetherTheDisconnectionStillHolds) {
    const StartCase& row = GetParam();
    start_run().feed(std::string(test::kPreamble)).until_shown_last("FIRST");
    then(all_taken())
        .act([this] { ASSERT_TRUE(com1.unplug()) << com1.error(); })
        .then([this] { return events.label == kDisconnected; })
        .act([&] {
            stop();
            if (row.plugged_back) {
                plug_in_instrument();
            }
        })
        .start_run()
        // set_up_port has run: the port is open, or its failure has been shown.
        .then([this] { return port.is_open() || !events.messages.empty(); })
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(events.label, row.label);
    EXPECT_EQ(events.messages, row.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StartAfterUnplug,
    testing::Values(StartCase{"PortBackClearsTheLabel", true, ".", {}},
                    StartCase{
                        "PortStillGoneKeepsTheLabel", false, kDisconnected, {"Error : <COM1> 2"}}),
    test::case_name<StartCase>);

}  // namespace
}  // namespace sorvanta
