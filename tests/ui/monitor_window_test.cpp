// SPDX-License-Identifier: GPL-3.0-or-later
// The line monitor over a pseudo-terminal instrument aliased as COM1: the bytes both ways as text
// and hex, the line's events where they came, the scrollback's bound, search, and the send line
// with its escapes; and the records the same as without it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/main_program.h"
#include "core/texts.h"
#include "monitor/monitor_log.h"
#include "monitor/monitor_text.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/support/waiting.h"
#include "tests/ui/widget_lookup.h"
#include "ui/main_window.h"
#include "ui/monitor_view.h"
#include "ui/monitor_window.h"

namespace sorvanta {
namespace {

using test::find_control;
using test::kPatienceMs;

struct SendCase {
    std::string name;
    std::string typed;
    MonitorWindow::LineEnd end;
    std::optional<std::string> bytes;
};

void PrintTo(const SendCase& c, std::ostream* out) {
    *out << c.name;
}

class SendLine : public testing::TestWithParam<SendCase> {};

TEST_P(SendLine, SendsTheBytesTheEscapesStandFor) {
    EXPECT_EQ(bytes_to_send(GetParam().typed, GetParam().end), GetParam().bytes);
}

using End = MonitorWindow::LineEnd;
INSTANTIATE_TEST_SUITE_P(
    MonitorWindow, SendLine,
    testing::Values(SendCase{"PlainWithCr", "P", End::kCr, "P\r"},
                    SendCase{"EveryEscape", "\\r\\n\\t\\e\\x41\\x7f\\\\", End::kNone,
                             std::string("\r\n\t\x1b"
                                         "A\x7f\\")},
                    SendCase{"CrLf", "S", End::kCrLf, "S\r\n"},
                    SendCase{"Lf", "S", End::kLf, "S\n"},
                    SendCase{"HexOfUpperAndLowerCase", "\\xfF\\x0a", End::kNone, "\xff\n"},
                    SendCase{"UnknownEscape", "\\q", End::kCr, std::nullopt},
                    SendCase{"ShortHex", "\\x4", End::kCr, std::nullopt},
                    SendCase{"BackslashAtTheEnd", "P\\", End::kCr, std::nullopt}),
    test::case_name<SendCase>);

// The program on the instrument with its window shown and the monitor opened by Ctrl+M.
class MonitorOnInstrument : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(com1.aliased()) << com1.error();
        program = std::make_unique<MainProgram>(test::settings_in(data.path(), "monitor"));
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        QTest::keyClick(&window(), Qt::Key_M, Qt::ControlModifier);
        ASSERT_NE(window().monitor_window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor()));
    }

    MainWindow& window() { return program->window; }
    MonitorWindow* monitor() { return window().monitor_window(); }
    const MonitorLog& log() { return monitor()->log(); }

    void start() {
        QTest::mouseClick(find_control<QPushButton>(window(), "Command1"), Qt::LeftButton);
        ASSERT_TRUE(program->session.port().is_open());
    }
    // Waits until the monitor holds a line whose bytes are `bytes`.
    bool holds(const std::string& bytes) {
        return QTest::qWaitFor(
            [&] {
                for (std::size_t i = 0; i < log().size(); ++i) {
                    if (log()[i].bytes == bytes) {
                        return true;
                    }
                }
                return false;
            },
            kPatienceMs);
    }
    std::string message() {
        return find_control<QLabel>(*monitor(), "lblMonitorMessage")->text().toStdString();
    }
    void send(const char* typed, End end) {
        find_control<QLineEdit>(*monitor(), "txtSendLine")->setText(QString::fromUtf8(typed));
        find_control<QComboBox>(*monitor(), "cmbLineEnd")->setCurrentIndex(static_cast<int>(end));
        QTest::mouseClick(find_control<QPushButton>(*monitor(), "cmdSend"), Qt::LeftButton);
    }

    test::AliasedInstrument com1;
    test::TempDir data;
    std::unique_ptr<MainProgram> program;
};

TEST_F(MonitorOnInstrument, OneWindowTitledLineMonitor) {
    EXPECT_EQ(monitor()->windowTitle(), QStringLiteral("Line monitor"));
    EXPECT_FALSE(monitor()->isModal());
    EXPECT_TRUE(monitor()->watching());
    MonitorWindow* first = monitor();
    QTest::mouseClick(find_control<QPushButton>(window(), "cmdMonitor"), Qt::LeftButton);
    EXPECT_EQ(monitor(), first);
}

TEST_F(MonitorOnInstrument, ShowsTheBytesAsTextAndHexAndTheRecordsAreTheSame) {
    start();
    ASSERT_TRUE(com1.instrument().write_all("s1\r\ns2\r\ns3\r\nfirst\r\n20.5 g\x02\r\n"));
    ASSERT_TRUE(holds("20.5 g\x02\r\n"));
    // Every byte the loop took, the synchronisation's lines among them, a line each.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < log().size(); ++i) {
        EXPECT_EQ(log()[i].direction, MonitorDirection::kReceived);
        lines.push_back(log()[i].bytes);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"s1\r\n", "s2\r\n", "s3\r\n", "first\r\n",
                                               "20.5 g\x02\r\n"}));
    test::until_quiet();
    std::vector<std::string> rows = monitor()->view().rows_in_sight();
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[4].substr(12), " RX 20.5 g<STX><CR><LF>");
    EXPECT_EQ(rows[4].substr(0, 12), monitor_text::time_text(log()[4].at));

    find_control<QComboBox>(*monitor(), "cmbForm")->setCurrentIndex(1);  // Hex
    rows = monitor()->view().rows_in_sight();
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[4].substr(12),
              " RX 32 30 2E 35 20 67 02 0D  0A" + std::string(23, ' ') + "20.5 g...");

    // The record path is the same as without the monitor: the first record shown only, the
    // next written without the control character.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program->window.view().display_text() == "first\r\n20.5 g"; }, kPatienceMs));
    QTest::mouseClick(find_control<QPushButton>(window(), "Command4"), Qt::LeftButton);
    std::string written;
    for (const auto& file : std::filesystem::directory_iterator(data.path())) {
        std::ifstream in(file.path(), std::ios::binary);
        written += std::string(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_TRUE(written.ends_with(",monitor\r\nfirst\r\n20.5 g\r\n")) << written;
}

TEST_F(MonitorOnInstrument, HoldsTheNewest100000Lines) {
    start();
    constexpr int kLines = 100'050;
    std::string burst;
    for (int i = 1; i <= kLines; ++i) {
        burst += "n" + std::to_string(i) + "\r\n";
    }
    // Fed while the program runs: the line holds only a few KiB the program has not read.
    std::size_t fed = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            fed += com1.instrument().write_some(std::string_view(burst).substr(fed));
            return fed == burst.size();
        },
        kPatienceMs));
    ASSERT_TRUE(holds("n100050\r\n"));
    EXPECT_EQ(log().size(), MonitorLog::kMostLines);
    EXPECT_EQ(log()[0].bytes, "n51\r\n");
    EXPECT_LE(log().memory(), std::size_t{32} << 20);
}

TEST_F(MonitorOnInstrument, SearchFindsALineAndSaysWhenNoneHoldsIt) {
    start();
    ASSERT_TRUE(com1.instrument().write_all("ST,+0001.0 g\r\nUS,+0002.5 g\r\nST,+0003.0 g\r\n"));
    ASSERT_TRUE(holds("ST,+0003.0 g\r\n"));
    auto* find = find_control<QLineEdit>(*monitor(), "txtFind");
    QTest::keyClick(monitor(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find->hasFocus());
    QTest::keyClicks(find, "us,");
    QTest::keyClick(find, Qt::Key_Return);
    const auto found = monitor()->view().selection();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(log()[static_cast<std::size_t>(found->first - log().first())].bytes,
              "US,+0002.5 g\r\n");
    EXPECT_EQ(monitor()->view().copied_text().substr(12), " RX US,+0002.5 g<CR><LF>\n");

    find->setText(QStringLiteral("absent"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(message(), "Not found: absent");
    EXPECT_EQ(monitor()->view().selection(), found);  // the line found before stays selected
}

TEST_F(MonitorOnInstrument, SendsTheTypedBytesThroughTheSession) {
    send("P", End::kCr);
    EXPECT_EQ(message(), text::kMonitorNoRun);  // no run, no open port
    start();
    send("AT\\x41\\e\\\\", End::kCrLf);
    EXPECT_EQ(com1.instrument().read_at_least(7, std::chrono::milliseconds(kPatienceMs)),
              "ATA\x1b\\\r\n");
    EXPECT_EQ(message(), "Sent 7 bytes.");
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log()[log().size() - 1].direction, MonitorDirection::kSent);
    EXPECT_EQ(log()[log().size() - 1].bytes, "ATA\x1b\\\r\n");

    send("P\\q", End::kCr);  // a bad escape: nothing goes out
    EXPECT_EQ(message(), text::kMonitorBadEscape);
    test::until_quiet();
    EXPECT_EQ(com1.instrument().read_available(), "");
}

TEST_F(MonitorOnInstrument, ADisconnectionIsMarkedAfterTheBytesBeforeIt) {
    start();
    ASSERT_TRUE(com1.instrument().write_all("s1\r\nlast\r\n"));
    ASSERT_TRUE(holds("last\r\n"));
    ASSERT_TRUE(com1.unplug()) << com1.error();
    ASSERT_TRUE(holds("Com1 : Disconnection detected"));
    const MonitorLine& mark = log()[log().size() - 1];
    EXPECT_EQ(mark.direction, MonitorDirection::kEvent);
    EXPECT_EQ(log()[log().size() - 2].bytes, "last\r\n");
}

TEST_F(MonitorOnInstrument, ClosedItWatchesNoMore) {
    monitor()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor() == nullptr; }, kPatienceMs));
}

}  // namespace
}  // namespace sorvanta
