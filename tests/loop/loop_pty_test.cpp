#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "acquisition/data_files.h"
#include "headless/headless_logger.h"
#include "pty/pty_instrument.h"
#include "serial/mscomm.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/script.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using test::may25;
using test::read_file;

// The whole path without widgets: a pseudo-terminal instrument aliased as COM1, the serial
// component, the port set-up, the headless window, and data files in a temporary directory.
// Port events are left unwired: these tests look at the loop alone.
class LoopOverPty : public testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    LoopOverPty() : clock(may25(10, 0, 0)) {
        state.save_path = data.path();
        state.file_comment = "Vartu";
    }

    bool send(const std::string& bytes) { return instrument.write_all(bytes); }
    [[nodiscard]] std::string day_file() const { return read_file(data.file("20050525.txt")); }
    [[nodiscard]] const std::string& phase() const { return window.panel(StatusPanel::kPhase); }
    // Plays the script inside the loop's waits; END once it is done.
    [[nodiscard]] bool play() {
        return test::play_in_real_time(
            script, [this] { session.run(); }, [this] { session.end(); });
    }

    test::AliasedInstrument com1;
    PtyInstrument& instrument = com1.instrument();
    test::TempDir data;
    test::FixedClock clock;
    HeadlessLogger logger{{.clock = clock.clock(), .port_events = PortEvents::kUnwired}};
    kvtm37_def& state = logger.state;
    AcquisitionSession& session = logger.session;
    MSComm& port = session.port();
    HeadlessWindow& window = logger.window;
    test::Script script;
};

// A step that writes bytes as fast as the line takes them, without blocking the loop's thread.
test::Script::Step feed(PtyInstrument& instrument, std::string bytes) {
    auto sent = std::make_shared<std::size_t>(0);
    return [&instrument, bytes = std::move(bytes), sent] {
        *sent += instrument.write_some(std::string_view(bytes).substr(*sent));
        return *sent == bytes.size();
    };
}

TEST_F(LoopOverPty, LinesFromTheInstrumentBecomeRecordsInTheDayFile) {
    constexpr int kLines = 2000;
    std::string lines;
    std::string expected = header_line(may25(10, 0, 0), "Vartu") + "\r\n";
    for (int i = 1; i <= kLines; ++i) {
        const std::string line = "L" + std::to_string(100000 + i) + ",+12.5 g";
        lines += line + "\r\n";
        expected += line + "\r\n";
    }
    const std::string last = "L" + std::to_string(100000 + kLines) + ",+12.5 g";

    // Waiting in the line before START: thrown away, not counted.
    ASSERT_TRUE(send("old\r\nold\r\nold\r\nOLD\r\n"));
    script.act([this] { session.start(); })
        .then([this] { return phase() == "Initialize..."; })
        .then(feed(instrument, "s1\r\ns2\r\ns3\r\nFIRST\r\n" + lines))
        .then([&] { return window.display_text().ends_with(last); })
        .act([this] { session.stop(); })
        // STOP and START in the same entry: the port opens again and the first record is written.
        .act([this] { session.start(); })
        .then([this] { return phase() == "Initialize..."; })
        .then(feed(instrument, "s1\r\ns2\r\ns3\r\nAGAIN\r\n"))
        .then([this] { return window.display_text() == "AGAIN"; })
        .act([this] { session.stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(day_file(), expected + "AGAIN\r\n");
    EXPECT_EQ(window.panel(StatusPanel::kPath), data.file("20050525.txt"));
    EXPECT_EQ(phase(), "Stop...");
    EXPECT_TRUE(window.messages().empty());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_GT(window.ticks(), 0u);
}

TEST_F(LoopOverPty, RecordsKeptWhileTheDirectoryIsGoneAreWrittenWhenItIsBack) {
    const std::string dir = data.file("day");
    const std::string away = data.file("away");
    std::filesystem::create_directory(dir);
    state.save_path = dir;
    // While the box is up the instrument goes on sending and the user puts the directory back;
    // the hook holds the loop a while too, as a slow moment would.
    window.on_message = [&](const std::string&) {
        instrument.write_all("C\r\nD\r\n");
        QEventLoop held;
        QTimer::singleShot(std::chrono::milliseconds(100), &held, &QEventLoop::quit);
        held.exec();
        std::filesystem::rename(away, dir);
    };
    script.act([this] { session.start(); })
        .then([this] { return phase() == "Initialize..."; })
        .then(feed(instrument, "s1\r\ns2\r\ns3\r\nFIRST\r\nA\r\n"))
        .then([this] { return window.display_text() == "FIRST\r\nA"; })
        .act([&] { std::filesystem::rename(dir, away); })
        .then(feed(instrument, "B\r\n"))
        .then([this] { return window.display_text().ends_with("D"); })
        .act([this] { session.stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(read_file(dir + "/20050525.txt"),
              header_line(may25(10, 0, 0), "Vartu") + "\r\nA\r\nB\r\nC\r\nD\r\n");
    EXPECT_EQ(window.messages(), std::vector<std::string>{"Data file output error.  2"});
    EXPECT_EQ(window.display_text(), "FIRST\r\nA\r\nB\r\nC\r\nD");
}

// Records taken back to back do not shut the window out: a STOP pressed in the middle of a long
// burst ends the run while the instrument is still sending.
TEST_F(LoopOverPty, StopInTheMiddleOfABurstEndsTheRun) {
    constexpr int kLines = 200000;
    std::string lines;
    for (int i = 1; i <= kLines; ++i) {
        lines += "L" + std::to_string(1000000 + i) + "\r\n";
    }
    std::atomic<bool> stopped{false};
    std::jthread instrument_thread;
    script.act([this] { session.start(); })
        .then([this] { return phase() == "Initialize..."; })
        .act([&] {
            instrument_thread = std::jthread([&] {
                std::size_t sent = 0;
                while (sent < lines.size() && !stopped.load()) {
                    sent += instrument.write_some(std::string_view(lines).substr(sent, 4096));
                }
            });
        })
        .then([this] { return window.display_updates() >= 100; })
        .act([&] {
            session.stop();
            stopped = true;
        });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(phase(), "Stop...");
    EXPECT_FALSE(port.PortOpen());
    EXPECT_LT(window.display_updates(), static_cast<std::uint64_t>(kLines) / 2);
}

// The watch for a pulled adapter starts from the disconnection even when port events are not
// shown: the port comes back under its COM number, and the label stays as it was.
TEST_F(LoopOverPty, PortComingBackIsReopenedWithoutTouchingTheLabel) {
    script.act([this] { session.start(); })
        .then([this] { return phase() == "Initialize..."; })
        .then(feed(instrument, "s1\r\ns2\r\ns3\r\nFIRST\r\nA\r\n"))
        .then([this] { return window.display_text() == "FIRST\r\nA"; })
        .act([this] { ASSERT_TRUE(com1.plug_in_new()) << com1.error(); })
        .then([this] { return port.PortOpen(); })
        .then([this] { return com1.instrument().write_all("ail\r\nB\r\n"); })
        .then([this] { return window.display_text() == "FIRST\r\nA\r\nB"; })
        .act([this] { session.stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(day_file(), header_line(may25(10, 0, 0), "Vartu") + "\r\nA\r\nB\r\n");
    EXPECT_EQ(window.label(), ".");
    EXPECT_EQ(window.beeps(), 0);
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(LoopOverPty, PortThatDoesNotExistIsReportedOnce) {
    state.com_port = 200;  // no alias: a device that is not there
    const auto begun = std::make_shared<std::chrono::steady_clock::time_point>();
    script.act([this] { session.start(); })
        .then([this, begun] {
            *begun = std::chrono::steady_clock::now();
            return phase() == "Initialize...";
        })
        .then(feed(instrument, "s1\r\ns2\r\ns3\r\nA\r\nB\r\n"))
        .then([begun] {
            return std::chrono::steady_clock::now() - *begun > std::chrono::milliseconds(100);
        })
        .act([this] { session.stop(); })
        .then([this] { return phase() == "Stop..."; });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    EXPECT_EQ(window.messages(), std::vector<std::string>{"Error : <COM200> 2"});
    EXPECT_TRUE(window.display_text().empty());
    EXPECT_FALSE(test::file_exists(data.file("20050525.txt")));
}

}  // namespace
}  // namespace sorvanta
