// SPDX-License-Identifier: GPL-3.0-or-later
// The Setting window's line format and speeds: a column of its own on the right, shown from the
// settings and handed over at Close.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ostream>

#include "tests/support/fake_devices.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/print_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/widget_lookup.h"
#include "ui/settings_window.h"
#include "ui/twips.h"

namespace sorvanta::test {
namespace {

class LineFormatChoices : public ::testing::Test {
  protected:
    LineFormatChoices() { settings.data_directory = data.path(); }
    ~LineFormatChoices() override { delete window; }

    SettingsWindow& open() {
        delete window;
        window = new SettingsWindow(settings, ticker, nullptr, devices.root());
        QObject::connect(window, &SettingsWindow::settings_closed,
                         [this](const Settings& closed) { settings = closed; });
        window->show();
        return *window;
    }
    QComboBox* box(const char* name) { return find_control<QComboBox>(*window, name); }
    static QStringList items(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    }
    void press_close() {
        QTest::mouseClick(find_control<QPushButton>(*window, "Command1"), Qt::LeftButton);
    }

    TempDir data;
    FakeDevices devices;
    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    ManualTicker ticker;
    Settings settings;
    SettingsWindow* window = nullptr;
};

TEST_F(LineFormatChoices, ColumnOnTheRightWithItsFourLists) {
    open();
    // The window grows to the right for the column; its height is the layout's.
    EXPECT_EQ(window->size(), QSize(px(8055), px(3675)));
    auto* frame = find_control<QGroupBox>(*window, "Frame5");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), twips_rect(6360, 120, 1575, 3375));
    EXPECT_EQ(frame->title(), QStringLiteral("Line Format"));
    struct List {
        const char* label;
        const char* caption;
        const char* box;
        QStringList choices;
        const char* shown;  // for the start values
    } lists[] = {
        {"Label2", "Data Bits", "cmb3", {"5", "6", "7", "8"}, "8"},
        {"Label3", "Parity", "cmb4", {"None", "Even", "Odd", "Mark", "Space"}, "None"},
        {"Label4", "Stop Bits", "cmb5", {"1", "2"}, "1"},
        {"Label5", "Flow Control", "cmb6", {"None", "RTS/CTS", "XON/XOFF"}, "None"},
    };
    int row = 0;
    for (const List& list : lists) {
        auto* label = find_control<QLabel>(*frame, list.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(list.caption));
        EXPECT_EQ(label->geometry(), twips_rect(120, 330 + row * 780, 1335, 255)) << list.label;
        QComboBox* choices = find_control<QComboBox>(*frame, list.box);
        ASSERT_NE(choices, nullptr);
        EXPECT_EQ(choices->geometry(), twips_rect(120, 585 + row * 780, 1335, 300)) << list.box;
        EXPECT_EQ(items(choices), list.choices) << list.box;
        EXPECT_FALSE(choices->isEditable()) << list.box;
        EXPECT_EQ(choices->currentText(), QString::fromLatin1(list.shown)) << list.box;
        ++row;
    }
    EXPECT_EQ(items(box("cmb2")),
              (QStringList{"4800", "9600", "14400", "38400", "1200", "2400", "19200", "57600",
                           "115200", "230400", "460800", "921600"}));
}

TEST_F(LineFormatChoices, ShownFromTheSettingsAndHandedOverAtClose) {
    settings.line_format = {7, Parity::kOdd, 2, FlowControl::kXonXoff};
    settings.comment = "room 3";  // an empty one comes back as the layout's text
    open();
    EXPECT_EQ(box("cmb3")->currentText(), QStringLiteral("7"));
    EXPECT_EQ(box("cmb4")->currentText(), QStringLiteral("Odd"));
    EXPECT_EQ(box("cmb5")->currentText(), QStringLiteral("2"));
    EXPECT_EQ(box("cmb6")->currentText(), QStringLiteral("XON/XOFF"));

    // Unchanged, Close hands the same format back.
    const Settings before = settings;
    press_close();
    EXPECT_EQ(settings, before);

    open();
    box("cmb3")->setCurrentIndex(box("cmb3")->findText(QStringLiteral("5")));
    box("cmb4")->setCurrentIndex(box("cmb4")->findText(QStringLiteral("Mark")));
    box("cmb5")->setCurrentIndex(box("cmb5")->findText(QStringLiteral("1")));
    box("cmb6")->setCurrentIndex(box("cmb6")->findText(QStringLiteral("RTS/CTS")));
    // Any speed the line driver takes can still be typed.
    box("cmb2")->setEditText(QStringLiteral("250000"));
    press_close();
    EXPECT_EQ(settings.line_format, (LineFormat{5, Parity::kMark, 1, FlowControl::kRtsCts}));
    EXPECT_EQ(settings.speed, "250000");
}

}  // namespace
}  // namespace sorvanta::test
