// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on an instrument behind a device server: ser2net on a loopback port over a
// pseudo-terminal, started by the test, reached as RFC 2217. Records byte for byte, the server
// killed and started again in the middle of a run, and a server that is not there at START.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "app/main_program.h"
#include "core/texts.h"
#include "tests/support/device_servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/support/waiting.h"
#include "tests/ui/widget_lookup.h"
#include "ui/main_window.h"
#include "ui/status_panels.h"

namespace sorvanta::test {
namespace {

constexpr const char* kProbe = "SYNC";

std::string numbered(const std::string& name, int first, int last) {
    std::string lines;
    for (int i = first; i <= last; ++i) {
        lines += name + std::to_string(i) + ",+12.5 g\r\n";
    }
    return lines;
}

void click(MainWindow& window, const char* button) {
    QTest::mouseClick(find_control<QPushButton>(window, button), Qt::LeftButton);
}

QString panel(MainWindow& window, StatusPanel which) {
    return find_control<StatusPanels>(window, "SB1")->panel_text(which);
}

class WindowOnDeviceServer : public testing::Test {
  protected:
    void SetUp() override {
        if (Ser2net::program().empty()) {
            GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
        }
        ASSERT_TRUE(server.start()) << server.error();
    }

    [[nodiscard]] Settings settings() const {
        Settings settings = settings_in(data.path(), "net");
        settings.port = NetworkAddress{"rfc2217", "127.0.0.1", server.port()};
        settings.speed = "19200";
        return settings;
    }
    [[nodiscard]] std::string address() const {
        return "rfc2217://127.0.0.1:" + std::to_string(server.port());
    }
    [[nodiscard]] QString label_says(const char* event) const {
        return QString::fromStdString("127.0.0.1:" + std::to_string(server.port()) + " : " + event);
    }
    static QString label(MainWindow& window) {
        return find_control<QLabel>(window, "lbl_title")->text();
    }

    // Probe lines until one shows: the port is connected and synchronised. The first record
    // since the program started is written like every other.
    bool synchronise(MainProgram& program) {
        for (int i = 0; i < 100; ++i) {
            if (!server.instrument().write_all(std::string(kProbe) + "\r\n")) {
                return false;
            }
            if (QTest::qWaitFor(
                    [&] { return program.window.view().display_text().ends_with(kProbe); }, 100)) {
                return true;
            }
        }
        return false;
    }
    // The day file's records after the probes.
    [[nodiscard]] std::string records_after_probes(MainProgram& program) const {
        std::string file = read_file(program.session.data_file());
        file.erase(0, file.find("\r\n") + 2);
        while (file.starts_with(std::string(kProbe) + "\r\n")) {
            file.erase(0, std::string_view(kProbe).size() + 2);
        }
        return file;
    }

    Ser2net server{Ser2net::Accepter::kRfc2217};
    TempDir data;
};

TEST_F(WindowOnDeviceServer, RecordsFromADeviceServerByteForByte) {
    MainProgram program(settings());
    program.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window));
    until_quiet();
    EXPECT_EQ(panel(program.window, StatusPanel::kPort),
              QString::fromStdString("127.0.0.1:" + std::to_string(server.port()) + "/19200"));

    click(program.window, "Command1");
    ASSERT_TRUE(synchronise(program));
    const std::string sent =
        "+0012.345 g\r\n\xb5\xe9\xff\x10\x1f~\r\na\x01"
        "b\r\nlast\r\n";
    ASSERT_TRUE(server.instrument().write_all(sent));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.window.view().display_text().ends_with("last"); }, kPatienceMs));
    // The speed went to the server, which set the line to it (and sets it back once the
    // connection is closed).
    const auto line = server.instrument().line_seen();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->speed, 19200U);
    click(program.window, "Command4");

    EXPECT_EQ(records_after_probes(program),
              "+0012.345 g\r\n\xb5\xe9\xff\x10\x1f~\r\nab\r\nlast\r\n");
    EXPECT_EQ(label(program.window), QStringLiteral("."));
    EXPECT_TRUE(program.window.findChildren<QMessageBox*>().isEmpty());
}

TEST_F(WindowOnDeviceServer, AServerKilledAndStartedAgainMidRunLosesNoRecord) {
    MainProgram program(settings());
    program.window.show();
    click(program.window, "Command1");
    ASSERT_TRUE(synchronise(program));
    const std::string before = numbered("A", 1, 300);
    ASSERT_TRUE(server.instrument().write_all(before));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.window.view().display_text().ends_with("A300,+12.5 g"); },
        kPatienceMs));

    server.kill();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return label(program.window) == label_says("Disconnection detected"); }, kPatienceMs))
        << label(program.window).toStdString();
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(program.window) == label_says("Reconnected"); },
                                kPatienceMs))
        << label(program.window).toStdString();
    // The new connection's first line, which may have begun before it, is dropped.
    const std::string after = numbered("B", 1, 300);
    ASSERT_TRUE(server.instrument().write_all("cut\r\n" + after));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.window.view().display_text().ends_with("B300,+12.5 g"); },
        kPatienceMs));
    EXPECT_TRUE(program.session.running()) << "no STOP and START were needed";
    click(program.window, "Command4");

    EXPECT_EQ(records_after_probes(program), before + after);
    EXPECT_TRUE(program.window.findChildren<QMessageBox*>().isEmpty());
}

// Nothing listens at START: one box with the number and what it means, the window answering all
// along, and the run connects once the server is there, as a port not there at START is opened
// once it appears.
TEST_F(WindowOnDeviceServer, AClosedPortIsToldAndTheWindowStaysResponsive) {
    server.kill();
    MainProgram program(settings());
    program.window.show();
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(10);

    click(program.window, "Command1");
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = program.window.findChild<QMessageBox*>();
            return box != nullptr;
        },
        kPatienceMs));
    EXPECT_EQ(box->text(), QString::fromStdString("Error : <" + address() + "> 111"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("refuses the connection")))
        << box->informativeText().toStdString();
    EXPECT_TRUE(box->informativeText().endsWith(QString::fromUtf8(text::kTriedAgain)));
    EXPECT_EQ(panel(program.window, StatusPanel::kPhase), QStringLiteral("Initialize..."));

    // Two tries fail meanwhile, quietly; the event loop goes on all the while.
    turns = 0;
    QTest::qWait(3500);
    EXPECT_GE(turns, 100);
    EXPECT_EQ(program.window.findChildren<QMessageBox*>().size(), 1);

    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(program.window) == label_says("Connected"); },
                                kPatienceMs))
        << label(program.window).toStdString();
    ASSERT_TRUE(synchronise(program));
    ASSERT_TRUE(server.instrument().write_all("12.5 g\r\n"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program.window.view().display_text().ends_with("12.5 g"); }, kPatienceMs));
    click(program.window, "Command4");
    EXPECT_EQ(panel(program.window, StatusPanel::kPhase), QStringLiteral("Stop..."));
    EXPECT_EQ(program.window.findChildren<QMessageBox*>().size(), 1);
}

}  // namespace
}  // namespace sorvanta::test
