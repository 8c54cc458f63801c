// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "acquisition/data_files.h"
#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "tests/acquisition/loop_fixture.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/case_name.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"
#include "tests/support/wakers.h"

namespace sorvanta {
namespace {

using Phase = AcquisitionLoop::Phase;
using test::kPatienceMs;
using test::kSyncLines;
using test::may25;
using test::read_file;

// The whole path without widgets, on the application's event loop: a pseudo-terminal instrument
// aliased as COM1, the serial component, the session with its loop and tick timer, a recording
// listener, and data files in a temporary directory. Port events are left unwired: these tests
// look at the loop alone.
class LoopOverPty : public testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    [[nodiscard]] static Settings settings_in(const test::TempDir& data) {
        Settings settings;
        settings.data_directory = data.path();
        settings.comment = "Vartu";
        return settings;
    }

    // Writes the bytes as fast as the line takes them while the event loop runs the session;
    // false if the line would not take them all in time.
    [[nodiscard]] bool feed(std::string_view bytes) {
        std::size_t sent = 0;
        return QTest::qWaitFor(
            [&] {
                sent += instrument.write_some(bytes.substr(sent));
                return sent == bytes.size();
            },
            kPatienceMs);
    }
    [[nodiscard]] bool wait_for_display(const std::string& text) {
        return QTest::qWaitFor([&] { return events.run_records() == text; }, kPatienceMs);
    }
    [[nodiscard]] std::string day_file() const { return read_file(data.file("20050525.txt")); }
    [[nodiscard]] SessionPhase phase() const { return events.phase(); }
    [[nodiscard]] static std::string header() {
        return header_line(may25(10, 0, 0), "Vartu") + "\r\n";
    }
    // The session takes the settings whole, as at the Setting window's Close.
    void change_settings(const std::function<void(Settings&)>& change) {
        Settings settings = session.settings();
        change(settings);
        session.set_settings(settings);
    }

    test::AliasedInstrument com1;
    PtyInstrument& instrument = com1.instrument();
    test::TempDir data;
    test::FixedClock clock{may25(10, 0, 0)};
    test::HeadlessSession logger{settings_in(data),
                                 {.clock = clock.clock(), .port_events = PortEvents::kUnwired}};
    AcquisitionSession& session = logger.session;
    Port& port = session.port();
    test::RecordingListener& events = logger.events;
};

TEST_F(LoopOverPty, LinesFromTheInstrumentBecomeRecordsInTheDayFile) {
    constexpr int kLines = 2000;
    std::string lines;
    for (int i = 1; i <= kLines; ++i) {
        lines += "L" + std::to_string(100000 + i) + ",+12.5 g\r\n";
    }
    const std::string last = "L" + std::to_string(100000 + kLines) + ",+12.5 g";

    // Waiting in the line before START: thrown away, not counted.
    ASSERT_TRUE(instrument.write_all("old\r\nold\r\nold\r\nOLD\r\n"));
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(feed(std::string(kSyncLines) + "FIRST\r\n" + lines));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.last_record().ends_with(last); }, kPatienceMs));
    ASSERT_TRUE(session.stop());
    // STOP and START: the port opens again and the new run's records are written after them.
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(feed(std::string(kSyncLines) + "AGAIN\r\n"));
    ASSERT_TRUE(wait_for_display("AGAIN"));
    ASSERT_TRUE(session.stop());

    EXPECT_EQ(day_file(), header() + "FIRST\r\n" + lines + "AGAIN\r\n");
    EXPECT_EQ(events.data_files_made.back(), data.file("20050525.txt"));
    EXPECT_EQ(phase(), SessionPhase::kStopped);
    EXPECT_TRUE(events.messages.empty());
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(session.ticking());
}

TEST_F(LoopOverPty, RecordsKeptWhileTheDirectoryIsGoneAreWrittenWhenItIsBack) {
    const std::string dir = data.file("day");
    const std::string away = data.file("away");
    std::filesystem::create_directory(dir);
    change_settings([&](Settings& s) { s.data_directory = dir; });
    // The box holds nothing up: the instrument goes on sending while it stands, and the user
    // puts the directory back.
    events.on_message = [&](const std::string&) {
        EXPECT_TRUE(instrument.write_all("C\r\nD\r\n"));
        std::filesystem::rename(away, dir);
    };
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(feed(std::string(kSyncLines) + "FIRST\r\nA\r\n"));
    ASSERT_TRUE(wait_for_display("FIRST\r\nA"));
    std::filesystem::rename(dir, away);
    ASSERT_TRUE(feed("B\r\n"));
    ASSERT_TRUE(wait_for_display("FIRST\r\nA\r\nB\r\nC\r\nD"));
    ASSERT_TRUE(session.stop());

    EXPECT_EQ(read_file(dir + "/20050525.txt"), header() + "FIRST\r\nA\r\nB\r\nC\r\nD\r\n");
    EXPECT_EQ(events.messages, std::vector<std::string>{"Data file output error.  2"});
}

// A run on a quiet line wakes the program for nothing of the loop's: the tick timer rests once
// everything is taken, and the program's ticker runs no timer that ticks at the loop's pace.
TEST_F(LoopOverPty, AQuietLineLeavesTheTickTimerResting) {
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(feed(std::string(kSyncLines) + "FIRST\r\nA\r\n"));
    ASSERT_TRUE(wait_for_display("FIRST\r\nA"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.ticking(); }, kPatienceMs));
    const std::uint64_t ticks = session.ticks();
    test::deliver_posted_events();
    QTest::qWait(20);  // twenty of the loop's ticks, were it ticking
    EXPECT_EQ(session.phase(), Phase::kReceiving);
    EXPECT_FALSE(session.ticking());
    EXPECT_EQ(session.ticks(), ticks);
    for (const std::chrono::milliseconds interval :
         test::wakers_of(logger.own_ticker.timers()).timers) {
        EXPECT_GT(interval, AcquisitionLoop::kTick) << "a timer at the loop's pace runs";
    }
    ASSERT_TRUE(session.stop());
}

// Records taken back to back do not shut the window out: a STOP pressed in the middle of a long
// burst ends the run while the instrument is still sending.
TEST_F(LoopOverPty, StopInTheMiddleOfABurstEndsTheRun) {
    constexpr int kLines = 200000;
    std::string lines;
    for (int i = 1; i <= kLines; ++i) {
        lines += "L" + std::to_string(1000000 + i) + "\r\n";
    }
    ASSERT_TRUE(session.start());
    // Its first three lines are the synchronisation's.
    std::jthread sender([&](const std::stop_token& stopped) {
        std::size_t sent = 0;
        while (sent < lines.size() && !stopped.stop_requested()) {
            const std::size_t n = instrument.write_some(std::string_view(lines).substr(sent, 4096));
            sent += n;
            if (n == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));  // the line is full
            }
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.records.size() >= 100; }, kPatienceMs));
    ASSERT_TRUE(session.stop());
    sender.request_stop();

    EXPECT_EQ(phase(), SessionPhase::kStopped);
    EXPECT_EQ(session.phase(), Phase::kIdle);
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(session.ticking());
    EXPECT_LT(events.records.size(), static_cast<std::uint64_t>(kLines) / 2);
}

// The watch for a pulled adapter starts from the disconnection even when port events are not
// shown: the port comes back under its COM number, and the label stays as it was.
TEST_F(LoopOverPty, PortComingBackIsReopenedWithoutTouchingTheLabel) {
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(feed(std::string(kSyncLines) + "FIRST\r\nA\r\n"));
    ASSERT_TRUE(wait_for_display("FIRST\r\nA"));
    ASSERT_TRUE(com1.plug_in_new()) << com1.error();
    // The old line's hang-up, then the reopening under the same COM number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.reconnect_watch().watching(); }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.is_open(); }, kPatienceMs));
    // The new connection starts inside a line: up to its first line end is dropped.
    ASSERT_TRUE(com1.instrument().write_all("ail\r\nB\r\n"));
    ASSERT_TRUE(wait_for_display("FIRST\r\nA\r\nB"));
    ASSERT_TRUE(session.stop());

    EXPECT_EQ(day_file(), header() + "FIRST\r\nA\r\nB\r\n");
    EXPECT_EQ(events.label, ".");
    EXPECT_EQ(events.beeps, 0);
    EXPECT_TRUE(events.messages.empty());
}

// A balance that prints a weighing at each key press, with quiet seconds between presses: START
// skips the line ends skip_lines names and no more, and every press after them is in the file,
// stamped when it came. What waited at START is thrown away whatever the count.
struct PressCase {
    const char* name;
    int skip_lines;
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintOnDemand : public LoopOverPty, public testing::WithParamInterface<PressCase> {};

TEST_P(PrintOnDemand, EveryPressAfterTheSkippedLineEndsIsInTheFile) {
    constexpr int kPresses = 6;
    constexpr auto kQuiet = std::chrono::milliseconds(150);
    const int skip = GetParam().skip_lines;
    change_settings([&](Settings& s) {
        s.skip_lines = skip;
        s.stamp_date_time = true;
    });
    ASSERT_TRUE(instrument.write_all("+   99.99 g\r\n"));  // printed before START
    ASSERT_TRUE(session.start());
    std::string expected;
    std::string shown;
    for (int press = 1; press <= kPresses; ++press) {
        const LocalTime at = may25(10, 0, press);
        clock.set(at);
        const std::string weighing = "+   12.3" + std::to_string(press) + " g";
        ASSERT_TRUE(instrument.write_all(weighing + "\r\n"));
        if (press > skip) {
            const std::string record = format_stamp(at, false) + "," + weighing;
            shown += (shown.empty() ? "" : "\r\n") + record;
            expected += record + "\r\n";
            ASSERT_TRUE(wait_for_display(shown)) << "press " << press;
        }
        QTest::qWait(static_cast<int>(kQuiet.count()));
    }
    ASSERT_TRUE(session.stop());

    EXPECT_EQ(events.run_records(), shown);
    EXPECT_EQ(day_file(), header_line(may25(10, 0, skip + 1), "Vartu") + "\r\n" + expected);
    EXPECT_TRUE(events.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Skips, PrintOnDemand,
                         testing::Values(PressCase{"None", 0}, PressCase{"One", 1},
                                         PressCase{"Three", 3}),
                         test::case_name<PressCase>);

// A port that cannot be opened is reported once; the run synchronises with nothing to take and
// nothing ticking, and STOP ends it.
TEST_F(LoopOverPty, PortThatDoesNotExistIsReportedOnce) {
    change_settings([](Settings& s) { s.port = ComPort{test::AliasedInstrument::kNoDevice}; });
    ASSERT_TRUE(session.start());
    EXPECT_EQ(events.messages, std::vector<std::string>{"Error : <COM200> 2"});
    EXPECT_EQ(session.phase(), Phase::kSynchronising);
    EXPECT_FALSE(session.ticking());
    ASSERT_TRUE(session.stop());

    EXPECT_EQ(phase(), SessionPhase::kStopped);
    EXPECT_EQ(events.messages.size(), 1u);
    EXPECT_TRUE(events.records.empty());
    EXPECT_FALSE(test::file_exists(data.file("20050525.txt")));
}

}  // namespace
}  // namespace sorvanta
