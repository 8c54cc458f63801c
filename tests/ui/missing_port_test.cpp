// SPDX-License-Identifier: GPL-3.0-or-later
// A port not there at START, then plugged in: the run opens it when it appears, through the same
// watch as a pulled adapter, and records from then on; the box and the label say so.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/main_program.h"
#include "core/texts.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/support/waiting.h"
#include "tests/ui/widget_lookup.h"
#include "ui/main_window.h"
#include "ui/status_panels.h"

namespace sorvanta {
namespace {

using test::find_control;
using test::kPatienceMs;

class MissingPort : public testing::Test {
  protected:
    void SetUp() override {
        // COM1's adapter is not plugged in: its alias leads to nothing.
        ASSERT_TRUE(com1.unplug()) << com1.error();
        program = std::make_unique<MainProgram>(test::settings_in(data.path(), "late"));
        program->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->window));
    }

    void click(const char* name) {
        QTest::mouseClick(find_control<QPushButton>(program->window, name), Qt::LeftButton);
    }
    QMessageBox* box() {
        return program->window.findChild<QMessageBox*>(QStringLiteral("message_box"));
    }
    std::string label() {
        test::until_quiet();
        return find_control<QLabel>(program->window, "lbl_title")->text().toStdString();
    }
    std::string data_files() {
        std::string written;
        for (const auto& file : std::filesystem::directory_iterator(data.path())) {
            std::ifstream in(file.path(), std::ios::binary);
            written += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return written;
    }

    test::AliasedInstrument com1;
    test::TempDir data;
    std::unique_ptr<MainProgram> program;
};

TEST_F(MissingPort, IsOpenedWhenItAppearsAndTheRunRecords) {
    click("Command1");
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), QStringLiteral("Error : <COM1> 2"));
    EXPECT_TRUE(box()->informativeText().endsWith(
        QString::fromUtf8(text::kOpenedWhenItAppears.data(),
                          static_cast<qsizetype>(text::kOpenedWhenItAppears.size()))))
        << box()->informativeText().toStdString();
    EXPECT_TRUE(program->session.reconnect_watch().watching());
    EXPECT_EQ(label(), ".");

    ASSERT_TRUE(com1.plug_in_new()) << com1.error();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->session.port().is_open(); }, kPatienceMs));
    EXPECT_EQ(label(), "Com1 : Connected");
    EXPECT_FALSE(program->session.reconnect_watch().watching());

    // Synchronised from the opening on, as after any START.
    ASSERT_TRUE(com1.instrument().write_all("s1\r\ns2\r\ns3\r\nfirst\r\nsecond\r\n"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program->window.view().display_text() == "first\r\nsecond"; }, kPatienceMs));
    click("Command4");
    EXPECT_TRUE(data_files().ends_with(",late\r\nfirst\r\nsecond\r\n")) << data_files();
}

TEST_F(MissingPort, StopEndsTheWait) {
    click("Command1");
    ASSERT_TRUE(program->session.reconnect_watch().watching());
    click("Command4");
    EXPECT_FALSE(program->session.reconnect_watch().watching());
    EXPECT_FALSE(program->session.port().is_open());
}

TEST_F(MissingPort, OtherFailuresAreNotWaitedFor) {
    ASSERT_TRUE(com1.plug_in_new()) << com1.error();
    Settings bad_speed = program->session.settings();
    bad_speed.speed = "fast";  // 22, the line would not take it
    program->session.set_settings(bad_speed);
    click("Command1");
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->text(), QStringLiteral("Error : <COM1> 22"));
    EXPECT_TRUE(box()->informativeText().endsWith(QStringLiteral("\n\nSTOP ends the attempt.")));
    EXPECT_FALSE(program->session.reconnect_watch().watching());
}

}  // namespace
}  // namespace sorvanta
