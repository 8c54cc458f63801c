// The main window driving a pseudo-terminal instrument aliased as COM1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "pty/pty_instrument.h"
#include "serial/mscomm.h"
#include "session/acquisition_session.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/script.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/widget_lookup.h"
#include "ui/frm_kvtm37.h"
#include "ui/status_panels.h"

namespace sorvanta {
namespace {

using test::find_control;

constexpr int kPatienceMs = 10000;

// A temporary XDG_CONFIG_HOME holding the COM1 alias of a pseudo-terminal instrument, and a
// temporary data directory.
class OnInstrument : public testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    test::AliasedInstrument com1;
    PtyInstrument& instrument = com1.instrument();
    test::TempDir data;
    kvtm37_def state;
};

QString panel(Frm_Kvtm37& window, StatusPanel panel) {
    return find_control<StatusPanels>(window, "SB1")->panel_text(panel);
}

void click(Frm_Kvtm37& window, const char* button) {
    QTest::mouseClick(find_control<QPushButton>(window, button), Qt::LeftButton);
}

// The controls alone, the loop left out, over a port opened by hand.
class ButtonsOnInstrument : public OnInstrument {
  protected:
    ButtonsOnInstrument() : window(state, MainWindowOptions{.run_loop_on_activate = false}) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void open_port() {
        MSComm& port = window.comm();
        ASSERT_EQ(port.CommPort(1), 0);
        ASSERT_EQ(port.Settings("9600,N,8,1"), 0);
        ASSERT_EQ(port.PortOpen(true), 0);
    }

    struct Enables {
        bool start, stop, setting, end, send;
        friend bool operator==(const Enables&, const Enables&) = default;
    };
    Enables enables() {
        auto on = [&](const char* name) {
            return find_control<QPushButton>(window, name)->isEnabled();
        };
        return {on("Command1"), on("Command4"), on("Command2"), on("Command3"), on("Command5")};
    }

    Frm_Kvtm37 window;
};

TEST_F(ButtonsOnInstrument, GuardedPressesChangeNothing) {
    open_port();
    MSComm& port = window.comm();
    ASSERT_TRUE(instrument.write_all("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() == 3; }, kPatienceMs));

    // STOP while stopped: the panel is not rewritten and the port stays open, its bytes waiting.
    click(window, "Command4");
    EXPECT_EQ(panel(window, StatusPanel::kPhase), QStringLiteral("Wait..."));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 3);
    EXPECT_EQ(state.stop_flag, kTrue);

    click(window, "Command1");
    ASSERT_EQ(state.stop_flag, kFalse);
    window.window_ops().set_status_panel(StatusPanel::kPhase, "RcvData...");
    test::until_quiet();
    const Enables running = enables();
    // START is disabled while running; its handler, reached all the same, changes nothing.
    window.start_clicked();
    EXPECT_EQ(enables(), running);
    EXPECT_EQ(state.stop_flag, kFalse);
    EXPECT_EQ(panel(window, StatusPanel::kPhase), QStringLiteral("RcvData..."));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.InBufferCount(), 3);

    click(window, "Command4");
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(panel(window, StatusPanel::kPhase), QStringLiteral("Stop..."));
}

TEST_F(ButtonsOnInstrument, SendPutsTheTextOnTheLineUnchanged) {
    open_port();
    click(window, "Command1");
    auto* send = find_control<QPushButton>(window, "Command5");
    EXPECT_TRUE(send->isEnabled());
    EXPECT_FALSE(send->isVisible());
    send->click();
    EXPECT_EQ(instrument.read_at_least(15, std::chrono::milliseconds(kPatienceMs)),
              "Send Data Input");
}

TEST_F(ButtonsOnInstrument, LineErrorsShowInTheLabel) {
    auto counters = std::make_shared<LineCounters>();
    window.comm().set_line_counter_source(
        [counters](int) -> std::optional<LineCounters> { return *counters; });
    open_port();
    auto* label = find_control<QLabel>(window, "lbl_title");
    EXPECT_EQ(label->text(), QStringLiteral("."));
    ++counters->frame;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return label->text() == QStringLiteral("Com1 : Framing error detected"); },
        kPatienceMs));
}

// Plays the script inside the window's waits while the application runs, and closes the window
// should the script not reach its end.
bool play(test::Script& script, Frm_Kvtm37& window, int& status) {
    return test::play_in_real_time(
        script, [&] { status = QApplication::exec(); }, [&] { window.close(); });
}

TEST_F(OnInstrument, RecordsFromStartToStopThenEnd) {
    Frm_Kvtm37 window(state);
    // Where Setting would put them; the comment goes into the header.
    state.save_path = data.path();
    state.file_comment = "e2e";
    MSComm& port = window.comm();
    const std::string first = "first";
    const std::string second = "second caf\xc3\xa9";
    const std::string third = "bytes \xff\x80 end";

    test::Script script;
    script.then([&] { return window.session().running(); })
        .act([&] { click(window, "Command1"); })
        // Once the port is open, what was waiting at START has been discarded.
        .then([&] { return port.PortOpen(); })
        .act([&] {
            EXPECT_TRUE(instrument.write_all("noise\r\nskip 2\r\nskip 3\r\n" + first + "\r\n" +
                                             second + "\r\n" + third + "\r\n"));
        })
        .then([&] {
            return window.window_ops().display_text() == first + "\r\n" + second + "\r\n" + third;
        })
        .act([&] { click(window, "Command4"); })
        .act([&] {
            EXPECT_FALSE(port.PortOpen());
            click(window, "Command3");
        });

    window.show();
    int status = -1;
    EXPECT_TRUE(play(script, window, status)) << "stuck at step " << script.step();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(window.session().running());

    // The first record since the loop was entered is shown but not written.
    const std::string bytes = test::read_file(state.data_file);
    const std::size_t header_end = bytes.find("\r\n");
    ASSERT_NE(header_end, std::string::npos);
    EXPECT_EQ(bytes.substr(0, 14), " Recive Data ,");
    EXPECT_EQ(bytes.substr(header_end - 4, 4), ",e2e");
    EXPECT_EQ(bytes.substr(header_end + 2), second + "\r\n" + third + "\r\n");
    EXPECT_EQ(state.data_file.rfind(data.path() + "/", 0), 0u);

    EXPECT_EQ(find_control<QPlainTextEdit>(window, "txt_meas")->toPlainText(),
              QString::fromUtf8("first\nsecond café\nbytes \xef\xbf\xbd\xef\xbf\xbd end"));
    EXPECT_EQ(panel(window, StatusPanel::kPhase), QStringLiteral("Stop..."));
    EXPECT_EQ(panel(window, StatusPanel::kPath), QString::fromStdString(state.data_file));
}

// Records in a burst are shown at the screen's pace; once the line is quiet the display shows
// exactly the records the loop set last: of 25, the 21st to the 25th.
TEST_F(OnInstrument, OnceQuietTheDisplayShowsTheLastRecordsOfABurst) {
    Frm_Kvtm37 window(state);
    state.save_path = data.path();
    MSComm& port = window.comm();
    std::string burst;
    for (int i = 1; i <= 25; ++i) {
        burst += "R" + std::to_string(100 + i) + "\r\n";
    }
    QString shown;
    test::Script script;
    script.then([&] { return window.session().running(); })
        .act([&] { click(window, "Command1"); })
        .then([&] { return port.PortOpen(); })
        .act([&] { EXPECT_TRUE(instrument.write_all("s1\r\ns2\r\ns3\r\n" + burst)); })
        // Once the line is quiet, the window shows what it was last given, by the end of the
        // frame.
        .then([&] {
            shown = find_control<QPlainTextEdit>(window, "txt_meas")->toPlainText();
            return shown.endsWith(QStringLiteral("R125"));
        })
        .act([&] {
            click(window, "Command4");
            click(window, "Command3");
        });

    window.show();
    int status = -1;
    EXPECT_TRUE(play(script, window, status)) << "stuck at step " << script.step();
    EXPECT_EQ(shown, QStringLiteral("R121\nR122\nR123\nR124\nR125"));
}

// STOP and START clicked within one pass of events, while the loop is busy: the loop still sees
// the STOP, so the START begins a fresh run that opens the port again and receives.
TEST_F(OnInstrument, StopAndStartInOnePassBeginAFreshRun) {
    Frm_Kvtm37 window(state);
    state.save_path = data.path();
    MSComm& port = window.comm();
    const std::string preamble = "skip 1\r\nskip 2\r\nskip 3\r\n";

    test::Script script;
    script.then([&] { return window.session().running(); })
        .act([&] { click(window, "Command1"); })
        .then([&] { return port.PortOpen(); })
        .act([&] { EXPECT_TRUE(instrument.write_all(preamble + "before\r\n")); })
        .then([&] { return window.window_ops().display_text() == "before"; })
        .act([&] {
            click(window, "Command4");
            click(window, "Command1");
        })
        .then([&] { return port.PortOpen(); })
        .act([&] { EXPECT_TRUE(instrument.write_all(preamble + "after\r\n")); })
        .then([&] { return window.window_ops().display_text() == "after"; })
        .act([&] {
            click(window, "Command4");
            click(window, "Command3");
        });

    window.show();
    int status = -1;
    EXPECT_TRUE(play(script, window, status)) << "stuck at step " << script.step();
    EXPECT_EQ(status, 0);
    EXPECT_NE(test::read_file(state.data_file).find("after\r\n"), std::string::npos);
}

// The program as main() runs it: END, or closing the window by its frame, ends the process
// with status 0 once the loop has unwound.
void run_until_ended(const std::function<void(Frm_Kvtm37&)>& end) {
    kvtm37_def state;
    Frm_Kvtm37 window(state);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.session().running()) {
            poll.stop();
            end(window);
        }
    });
    poll.start(5);
    // Should the loop never unwind, the process ends with another status.
    QTimer::singleShot(kPatienceMs, [] { std::_Exit(3); });
    window.show();
    const int status = QApplication::exec();
    std::exit(window.session().running() ? 4 : status);
}

TEST(ProgramEnd, EndExitsWithStatusZero) {
    EXPECT_EXIT(run_until_ended([](Frm_Kvtm37& w) { click(w, "Command3"); }),
                testing::ExitedWithCode(0), "");
}

TEST(ProgramEnd, ClosingTheWindowExitsWithStatusZero) {
    EXPECT_EXIT(run_until_ended([](Frm_Kvtm37& w) { w.close(); }), testing::ExitedWithCode(0), "");
}

// Closing the window by its frame during a run ends the program as END does: the port is
// closed and the status is 0.
using ProgramEndOnInstrument = OnInstrument;

TEST_F(ProgramEndOnInstrument, ClosingTheWindowDuringARunClosesThePort) {
    auto run = [this] {
        Frm_Kvtm37 window(state);
        test::Script script;
        script.then([&] { return window.session().running(); })
            .act([&] { click(window, "Command1"); })
            .then([&] { return window.comm().PortOpen(); })
            .act([&] { window.close(); });
        QTimer::singleShot(kPatienceMs, [] { std::_Exit(3); });
        window.show();
        int status = -1;
        (void)play(script, window, status);
        std::exit(window.comm().PortOpen() ? 5 : status);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sorvanta
