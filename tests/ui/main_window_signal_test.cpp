// SPDX-License-Identifier: GPL-3.0-or-later
// The main window ended by a termination signal as main() wires it: END, from the event loop,
// whatever the window is doing; and records no data file took go to the rescue file.
#include <signal.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_program.h"
#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "session/acquisition_session.h"
#include "session/termination_signals.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/script.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/ui/widget_lookup.h"
#include "ui/main_window.h"
#include "ui/window_view.h"

namespace sorvanta {
namespace {

using test::find_control;

void click(MainWindow& window, const char* button) {
    QTest::mouseClick(find_control<QPushButton>(window, button), Qt::LeftButton);
}

// The records of a data file: its lines after the header.
std::string records_in(const std::string& path) {
    const std::string bytes = test::read_file(path);
    const std::size_t header_end = bytes.find("\r\n");
    return header_end == std::string::npos ? std::string() : bytes.substr(header_end + 2);
}

struct WindowSignalCase {
    const char* name;
    bool run;          // START, and records come
    bool stop_first;   // STOP before the signal
    int times;         // signals sent back to back
    bool before_show;  // sent before the window is shown
};

void PrintTo(const WindowSignalCase& c, std::ostream* os) {
    *os << c.name;
}

// A temporary XDG_CONFIG_HOME holding the COM1 alias of a pseudo-terminal instrument, a
// temporary data directory and a user data directory of the test's own.
class WindowSignal : public testing::TestWithParam<WindowSignalCase> {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    // Plays the script while the application runs; the signal is what must end it: the window
    // is closed only should it not have come by the deadline.
    int play(test::Script& script, MainWindow& window) {
        script.then([] { return false; });
        int status = -1;
        (void)test::play_in_real_time(
            script, [&] { status = QApplication::exec(); }, [&] { window.close(); });
        return status;
    }

    test::AliasedInstrument com1;
    PtyInstrument& instrument = com1.instrument();
    test::TempDir data;
    test::TempDir data_home;
    test::ScopedEnv xdg_data_home{"XDG_DATA_HOME", data_home.path().c_str()};
};

// START, and the step after it waits for the port to be open.
test::Script& start_run(test::Script& script, MainProgram& program) {
    return script.act([&] { click(program.window, "Command1"); }).then([&] {
        return program.session.port().is_open();
    });
}

TEST_P(WindowSignal, EndsAsEndDoes) {
    const WindowSignalCase& c = GetParam();
    MainProgram program(test::settings_in(data.path()));
    MainWindow& window = program.window;
    int signalled = 0;
    const TerminationSignals termination([&](int) {
        ++signalled;
        window.end_clicked();
    });
    ASSERT_EQ(termination.failure(), 0);
    auto send_signals = [&] {
        for (int i = 0; i < c.times; ++i) {
            ASSERT_EQ(::raise(SIGTERM), 0);
        }
    };

    test::Script script;
    if (c.before_show) {
        send_signals();
    }
    if (c.run) {
        start_run(script, program)
            .act(
                [&] { EXPECT_TRUE(instrument.write_all("s1\r\ns2\r\ns3\r\nFIRST\r\nA\r\nB\r\n")); })
            .then([&] { return window.view().display_text().ends_with("B"); });
    }
    if (c.stop_first) {
        script.act([&] { click(window, "Command4"); });
    }
    if (!c.before_show) {
        script.act(send_signals);
    }
    window.show();
    const int status = play(script, window);

    EXPECT_EQ(signalled, c.times);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(program.session.running());
    EXPECT_FALSE(program.session.port().is_open());
    if (c.run) {
        EXPECT_EQ(records_in(program.session.data_file()), "FIRST\r\nA\r\nB\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(data_home.file("sorvanta")));
}

INSTANTIATE_TEST_SUITE_P(Moments, WindowSignal,
                         testing::Values(WindowSignalCase{"DuringARun", true, false, 1, false},
                                         WindowSignalCase{"TwiceDuringARun", true, false, 2, false},
                                         WindowSignalCase{"WhileStopped", true, true, 1, false},
                                         WindowSignalCase{"WhileIdle", false, false, 1, false},
                                         WindowSignalCase{"BeforeTheWindowIsShown", false, false, 1,
                                                          true}),
                         test::case_name<WindowSignalCase>);

// The data directory goes away during a run; closing the window by its frame ends the program,
// and the records kept since go to the rescue file of the user's data directory.
using WindowClosed = WindowSignal;

TEST_F(WindowClosed, RecordsKeptAtTheFrameCloseGoToTheRescueFile) {
    const std::string data_dir = data.file("data");
    std::filesystem::create_directory(data_dir);
    MainProgram program(test::settings_in(data_dir));
    MainWindow& window = program.window;
    test::Script script;
    start_run(script, program)
        .act([&] { EXPECT_TRUE(instrument.write_all("s1\r\ns2\r\ns3\r\nFIRST\r\nA\r\n")); })
        .then([&] { return window.view().display_text().ends_with("A"); })
        .act([&] { std::filesystem::remove_all(data_dir); })
        .act([&] { EXPECT_TRUE(instrument.write_all("B\r\n")); })
        .then([&] { return program.session.kept().size() == 1; })
        .act([&] { window.close(); });
    window.show();
    int status = -1;
    EXPECT_TRUE(test::play_in_real_time(
        script, [&] { status = QApplication::exec(); }, [&] { window.close(); }))
        << "stuck at step " << script.step();

    EXPECT_EQ(status, 0);
    std::vector<std::string> rescued;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(data_home.file("sorvanta"), ec)) {
        rescued.push_back(test::read_file(entry.path().string()));
    }
    EXPECT_EQ(rescued, std::vector<std::string>{"B\r\n"});
}

}  // namespace
}  // namespace sorvanta
