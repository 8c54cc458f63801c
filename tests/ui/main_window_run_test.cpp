// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driving a pseudo-terminal instrument aliased as COM1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"
#include "app/main_program.h"
#include "core/local_time.h"
#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "session/acquisition_session.h"
#include "session/qt_ticker.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/script.h"
#include "tests/support/serial_port_of.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/ui/widget_lookup.h"
#include "ui/display_box.h"
#include "ui/main_window.h"
#include "ui/status_panels.h"
#include "ui/window_view.h"

namespace sorvanta {
namespace {

using test::find_control;

constexpr int kPatienceMs = 10000;

// A temporary XDG_CONFIG_HOME holding the COM1 alias of a pseudo-terminal instrument, a
// temporary data directory, and the program with its window over them.
class OnInstrument : public testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    // Where Setting would put them; the comment goes into the header.
    [[nodiscard]] Settings settings() const { return test::settings_in(data.path(), "e2e"); }

    test::AliasedInstrument com1;
    PtyInstrument& instrument = com1.instrument();
    test::TempDir data;
};

QString panel(MainWindow& window, StatusPanel panel) {
    return find_control<StatusPanels>(window, "SB1")->panel_text(panel);
}

void click(MainWindow& window, const char* button) {
    QTest::mouseClick(find_control<QPushButton>(window, button), Qt::LeftButton);
}

// The program on the instrument, its window shown.
class ButtonsOnInstrument : public OnInstrument {
  protected:
    void SetUp() override {
        OnInstrument::SetUp();
        program = std::make_unique<MainProgram>(settings());
        program->window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->window));
    }

    struct Enables {
        bool start, stop, setting, end, send;
        friend bool operator==(const Enables&, const Enables&) = default;
    };
    Enables enables() {
        auto on = [&](const char* name) {
            return find_control<QPushButton>(window(), name)->isEnabled();
        };
        return {on("Command1"), on("Command4"), on("Command2"), on("Command3"), on("Command5")};
    }
    MainWindow& window() { return program->window; }
    SerialPort& port() { return test::serial_port_of(program->session); }

    std::unique_ptr<MainProgram> program;
};

TEST_F(ButtonsOnInstrument, PortAndTimerBelongToTheSession) {
    EXPECT_NE(program->session.findChild<QObject*>(QStringLiteral("port")), nullptr);
    // The tick timer comes from the program's ticker and is the session's: it goes with it.
    QtTicker ticker;
    {
        const AcquisitionSession session(settings(), {.ticker = &ticker});
        EXPECT_FALSE(ticker.timers().children().isEmpty());
        EXPECT_FALSE(session.ticking());
    }
    EXPECT_TRUE(ticker.timers().children().isEmpty());
}

TEST_F(ButtonsOnInstrument, GuardedPressesChangeNothing) {
    // STOP while stopped: the panel is not rewritten and the port is not touched.
    click(window(), "Command4");
    EXPECT_EQ(panel(window(), StatusPanel::kPhase), QStringLiteral("Wait..."));
    EXPECT_FALSE(port().is_open());

    click(window(), "Command1");
    ASSERT_TRUE(program->session.running());
    ASSERT_TRUE(port().is_open());
    // The first line end of the synchronisation has been counted.
    ASSERT_TRUE(instrument.write_all("s1\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port().waiting() == 0; }, kPatienceMs));
    test::until_quiet();
    const Enables running = enables();
    // START is disabled while running; its handler, reached all the same, changes nothing: the
    // run goes on where it was instead of setting the port up and counting again.
    window().start_clicked();
    EXPECT_EQ(enables(), running);
    EXPECT_TRUE(program->session.running());
    EXPECT_EQ(panel(window(), StatusPanel::kPhase), QStringLiteral("Initialize..."));
    EXPECT_TRUE(port().is_open());
    ASSERT_TRUE(instrument.write_all("s2\r\ns3\r\nREC\r\n"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window().view().display_text() == "REC"; }, kPatienceMs));

    click(window(), "Command4");
    EXPECT_FALSE(port().is_open());
    EXPECT_EQ(panel(window(), StatusPanel::kPhase), QStringLiteral("Stop..."));
}

TEST_F(ButtonsOnInstrument, SendPutsTheTextOnTheLineUnchanged) {
    click(window(), "Command1");
    auto* send = find_control<QPushButton>(window(), "Command5");
    EXPECT_TRUE(send->isEnabled());
    EXPECT_FALSE(send->isVisible());
    send->click();
    EXPECT_EQ(instrument.read_at_least(15, std::chrono::milliseconds(kPatienceMs)),
              "Send Data Input");
}

TEST_F(ButtonsOnInstrument, LineErrorsShowInTheLabel) {
    auto counters = std::make_shared<LineCounters>();
    port().set_line_counter_source(
        [counters](int) -> std::optional<LineCounters> { return *counters; });
    click(window(), "Command1");
    ASSERT_TRUE(port().is_open());
    auto* label = find_control<QLabel>(window(), "lbl_title");
    EXPECT_EQ(label->text(), QStringLiteral("."));
    ++counters->frame;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return label->text() == QStringLiteral("Com1 : Framing error detected"); },
        kPatienceMs));
}

// Shows the window and plays the script while the application runs; closes the window should the
// script not reach its end. The status is the application's.
bool play(test::Script& script, MainWindow& window, int& status,
          std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    window.show();
    return test::play_in_real_time(
        script, [&] { status = QApplication::exec(); }, [&] { window.close(); }, deadline);
}

// START, and the step after it waits for the port to be open.
test::Script& start_run(test::Script& script, MainProgram& program) {
    return script.act([&] { click(program.window, "Command1"); }).then([&] {
        return program.session.port().is_open();
    });
}

TEST_F(OnInstrument, RecordsFromStartToStopThenEnd) {
    MainProgram program(settings());
    MainWindow& window = program.window;
    Port& port = program.session.port();
    const std::string first = "first";
    const std::string second = "second caf\xc3\xa9";
    const std::string third = "bytes \xff\x80 end";

    test::Script script;
    // Once the port is open, what was waiting at START has been discarded.
    start_run(script, program)
        .act([&] {
            EXPECT_TRUE(instrument.write_all("noise\r\nskip 2\r\nskip 3\r\n" + first + "\r\n" +
                                             second + "\r\n" + third + "\r\n"));
        })
        .then([&] {
            return window.view().display_text() == first + "\r\n" + second + "\r\n" + third;
        })
        .act([&] { click(window, "Command4"); })
        .act([&] {
            EXPECT_FALSE(port.is_open());
            click(window, "Command3");
        });

    int status = -1;
    EXPECT_TRUE(play(script, window, status)) << "stuck at step " << script.step();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(program.session.running());

    // Every record is written, the first since the program started too.
    const std::string& data_file = program.session.data_file();
    const std::string bytes = test::read_file(data_file);
    const std::size_t header_end = bytes.find("\r\n");
    ASSERT_NE(header_end, std::string::npos);
    EXPECT_EQ(bytes.substr(0, 14), " Recive Data ,");
    EXPECT_EQ(bytes.substr(header_end - 4, 4), ",e2e");
    EXPECT_EQ(bytes.substr(header_end + 2), first + "\r\n" + second + "\r\n" + third + "\r\n");
    EXPECT_EQ(data_file.rfind(data.path() + "/", 0), 0u);

    EXPECT_EQ(find_control<QPlainTextEdit>(window, "txt_meas")->toPlainText(),
              QString::fromUtf8("first\nsecond café\nbytes \xef\xbf\xbd\xef\xbf\xbd end"));
    EXPECT_EQ(panel(window, StatusPanel::kPhase), QStringLiteral("Stop..."));
    EXPECT_EQ(panel(window, StatusPanel::kPath), QString::fromStdString(data_file));
}

// A data-file message stands while the loop goes on: records keep arriving, being shown and
// kept, and once the directory is back they are written, in order, with the box still up. One
// box for the spell; STOP and END work with it standing.
TEST_F(OnInstrument, MessageBoxStandsWhileRecordsGoOn) {
    const std::string dir = data.file("day");
    Settings not_there_yet = settings();
    not_there_yet.data_directory = dir;
    not_there_yet.comment.clear();
    MainProgram program(not_there_yet);
    MainWindow& window = program.window;
    const auto boxes = [&] { return window.findChildren<QMessageBox*>().size(); };
    test::Script script;
    start_run(script, program)
        .act([&] { EXPECT_TRUE(instrument.write_all("s1\r\ns2\r\ns3\r\nFIRST\r\nA\r\nB\r\n")); })
        .then([&] { return window.view().display_text() == "FIRST\r\nA\r\nB"; })
        .act([&] {
            EXPECT_EQ(boxes(), 1);
            EXPECT_EQ(program.session.kept().size(), 3u);
            std::filesystem::create_directory(dir);
            EXPECT_TRUE(instrument.write_all("C\r\n"));
        })
        .then([&] { return window.view().display_text().ends_with("C"); })
        .act([&] {
            EXPECT_EQ(
                test::read_file(dir + "/" + data_file_name(system_local_time(), FileSpan::kDaily))
                    .substr(std::string_view(" Recive Data ,yy/mm/dd,hh:mm:ss,\r\n").size()),
                "FIRST\r\nA\r\nB\r\nC\r\n");
            auto* box = window.findChild<QMessageBox*>();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->text(), QStringLiteral("Data file output error.  2"));
            EXPECT_EQ(boxes(), 1);
            click(window, "Command4");
            click(window, "Command3");
        });

    int status = -1;
    EXPECT_TRUE(play(script, window, status)) << "stuck at step " << script.step();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(program.session.kept().empty());
}

// 200 MB without a line end: the window goes on answering (the script's turns keep running on the
// event loop while the records are taken), shows each record cut for showing, and the files get
// every byte, in records of the line's bound.
TEST_F(OnInstrument, TwoHundredMegabytesWithoutALineEndReachTheFileWhole) {
    // Not a whole number of records, so the last part is ended by the CR that comes.
    constexpr std::size_t kBytes = (std::size_t{200} << 20) + 1000;
    const auto byte_at = [](std::size_t i) { return static_cast<char>('!' + i % 89); };
    MainProgram program(settings());
    MainWindow& window = program.window;
    std::jthread instrument_thread;
    int turns_while_receiving = 0;
    test::Script script;
    start_run(script, program)
        .act([&] {
            instrument_thread = std::jthread([&] {
                EXPECT_TRUE(instrument.write_all("s1\r\ns2\r\ns3\r\nFIRST\r\n"));
                std::string chunk;
                for (std::size_t sent = 0; sent < kBytes; sent += chunk.size()) {
                    chunk.resize(std::min<std::size_t>(1 << 16, kBytes - sent));
                    for (std::size_t i = 0; i < chunk.size(); ++i) {
                        chunk[i] = byte_at(sent + i);
                    }
                    ASSERT_TRUE(instrument.write_all(chunk, std::chrono::minutes(2)));
                }
                EXPECT_TRUE(instrument.write_all("\r\nZZEND\r\n"));
            });
        })
        .then([&] {
            ++turns_while_receiving;
            return window.view().display_text().ends_with("ZZEND");
        })
        .act([&] {
            const QStringList shown = find_control<QPlainTextEdit>(window, "txt_meas")
                                          ->toPlainText()
                                          .split(QLatin1Char('\n'));
            for (const QString& record : shown) {
                EXPECT_LE(record.size(), static_cast<qsizetype>(kShownRecordBytes + 1));
            }
            click(window, "Command4");
            click(window, "Command3");
        });

    int status = -1;
    EXPECT_TRUE(play(script, window, status, std::chrono::seconds(100)))
        << "stuck at step " << script.step();
    EXPECT_EQ(status, 0);
    EXPECT_GT(turns_while_receiving, 50);

    const std::string bytes = test::read_file(program.session.data_file());
    std::size_t at = bytes.find("\r\n") + 2;  // after the header
    ASSERT_EQ(bytes.substr(at, 7), "FIRST\r\n");
    at += 7;
    std::size_t received = 0;
    std::size_t records = 0;
    bool same = true;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        if (received == kBytes) {
            EXPECT_EQ(bytes.substr(at, end - at), "ZZEND");
        } else {
            EXPECT_LE(end - at, LineAssembler::kLongestLine);
            for (std::size_t i = at; i < end && same; ++i) {
                same = bytes[i] == byte_at(received + i - at);
            }
            received += end - at;
            ++records;
        }
        at = end + 2;
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(received, kBytes);
    EXPECT_EQ(records, kBytes / LineAssembler::kLongestLine + 1);
}

// Records in a burst are shown at the screen's pace; once the line is quiet the display shows
// exactly the records the loop set last: of 25, the 21st to the 25th.
TEST_F(OnInstrument, OnceQuietTheDisplayShowsTheLastRecordsOfABurst) {
    MainProgram program(settings());
    MainWindow& window = program.window;
    std::string burst;
    for (int i = 1; i <= 25; ++i) {
        burst += "R" + std::to_string(100 + i) + "\r\n";
    }
    QString shown;
    test::Script script;
    start_run(script, program)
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

    int status = -1;
    EXPECT_TRUE(play(script, window, status)) << "stuck at step " << script.step();
    EXPECT_EQ(shown, QStringLiteral("R121\nR122\nR123\nR124\nR125"));
}

// STOP and START clicked within one pass of events: the START begins a fresh run that opens the
// port again and receives.
TEST_F(OnInstrument, StopAndStartInOnePassBeginAFreshRun) {
    MainProgram program(settings());
    MainWindow& window = program.window;
    Port& port = program.session.port();
    const std::string preamble = "skip 1\r\nskip 2\r\nskip 3\r\n";

    test::Script script;
    start_run(script, program)
        .act([&] { EXPECT_TRUE(instrument.write_all(preamble + "before\r\n")); })
        .then([&] { return window.view().display_text() == "before"; })
        .act([&] {
            click(window, "Command4");
            click(window, "Command1");
        })
        .then([&] { return port.is_open(); })
        .act([&] { EXPECT_TRUE(instrument.write_all(preamble + "after\r\n")); })
        .then([&] { return window.view().display_text() == "after"; })
        .act([&] {
            click(window, "Command4");
            click(window, "Command3");
        });

    int status = -1;
    EXPECT_TRUE(play(script, window, status)) << "stuck at step " << script.step();
    EXPECT_EQ(status, 0);
    EXPECT_NE(test::read_file(program.session.data_file()).find("after\r\n"), std::string::npos);
}

// The program as main() runs it: END, or closing the window by its frame, ends the process
// with status 0.
void run_until_ended(const std::function<void(MainWindow&)>& end) {
    test::TempDir data;
    MainProgram program(test::settings_in(data.path()));
    QTimer::singleShot(0, [&] { end(program.window); });
    // Should the application never end, the process ends with another status.
    QTimer::singleShot(kPatienceMs, [] { std::_Exit(3); });
    program.window.show();
    const int status = QApplication::exec();
    std::exit(program.session.ended() ? status : 4);
}

TEST(ProgramEnd, EndExitsWithStatusZero) {
    EXPECT_EXIT(run_until_ended([](MainWindow& w) { click(w, "Command3"); }),
                testing::ExitedWithCode(0), "");
}

TEST(ProgramEnd, ClosingTheWindowExitsWithStatusZero) {
    EXPECT_EXIT(run_until_ended([](MainWindow& w) { w.close(); }), testing::ExitedWithCode(0), "");
}

// Closing the window by its frame during a run ends the program as END does: the port is
// closed and the status is 0.
using ProgramEndOnInstrument = OnInstrument;

TEST_F(ProgramEndOnInstrument, ClosingTheWindowDuringARunClosesThePort) {
    auto run = [this] {
        MainProgram program(settings());
        test::Script script;
        start_run(script, program).act([&] { program.window.close(); });
        QTimer::singleShot(kPatienceMs, [] { std::_Exit(3); });
        int status = -1;
        (void)play(script, program.window, status);
        std::exit(program.session.port().is_open() ? 5 : status);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sorvanta
