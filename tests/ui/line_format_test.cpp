// SPDX-License-Identifier: GPL-3.0-or-later
// The Setting window's line format and speeds, and the instrument's line end, skip and request:
// columns of their own on the right, shown from the settings and handed over at Close; and
// status panel 2, which shows what differs from the start values.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <chrono>
#include <ostream>
#include <vector>

#include "tests/support/fake_devices.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/print_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/widget_lookup.h"
#include "ui/main_window_handlers.h"
#include "ui/settings_window.h"
#include "ui/twips.h"

namespace sorvanta::test {
namespace {

// The fixture's settings are both input and result. A test fills them in, open() builds a window
// from them, and press_close() makes the window emit settings_closed, whose handler writes what
// was handed over back into settings for the test to compare.
class LineFormatChoices : public ::testing::Test {
  protected:
    LineFormatChoices() { settings.data_directory = data.path(); }
    // The destructor's body runs before any member is destroyed, so the window goes while the
    // settings, ticker and devices it was built on still exist.
    ~LineFormatChoices() override { delete window; }

    // May be called again within a test: the new window then starts from what the last Close
    // handed over.
    SettingsWindow& open() {
        // Null at the first call, where delete does nothing. Later it ends the previous window, so
        // pointers to its controls must be looked up again.
        delete window;
        window = new SettingsWindow(settings, ticker, nullptr, devices.root());
        // The whole struct is replaced, not just the edited fields, so a value the window fails to
        // carry shows up in a comparison with the earlier settings.
        QObject::connect(window, &SettingsWindow::settings_closed,
                         [this](const Settings& closed) { settings = closed; });
        window->show();
        return *window;
    }
    // Needs open() first, as it dereferences window, and looks in the current window at each call.
    QComboBox* box(const char* name) { return find_control<QComboBox>(*window, name); }
    // Keeps the list's order, so comparing the result checks the order of the choices as well as
    // their texts.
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
    // Initialised from config.path(), so config must stay declared above it; destruction runs the
    // other way, and the directory outlasts this.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    ManualTicker ticker;
    Settings settings;
    // Owned by the fixture; null until the first open().
    SettingsWindow* window = nullptr;
};

TEST_F(LineFormatChoices, ColumnOnTheRightWithItsFourLists) {
    open();
    // The window grows to the right for the columns; its height is the layout's.
    EXPECT_EQ(window->size(), QSize(px(9750), px(3675)));
    auto* frame = find_control<QGroupBox>(*window, "Frame5");
    ASSERT_NE(frame, nullptr);
    // In twips the column ends at 6360 + 1575 = 7935. The instrument's starts 120 further on at
    // 8055 and ends at 9630, which leaves 120 to the window's width of 9750.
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
    // Rows are 780 twips apart. In row 0 the label runs from 330 to 585, where its box begins; in
    // row 3 the box begins at 585 + 2340 = 2925 and ends at 3225, inside the frame's 3375.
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
    // The expected order is not sorted by speed, and a sorted list would fail here. The
    // parentheses around the braces keep their commas from splitting the macro's arguments.
    EXPECT_EQ(items(box("cmb2")),
              (QStringList{"4800", "9600", "14400", "38400", "1200", "2400", "19200", "57600",
                           "115200", "230400", "460800", "921600"}));
}

TEST_F(LineFormatChoices, ShownFromTheSettingsAndHandedOverAtClose) {
    // Each value differs from its start value (8, None, 1, None), so a box that ignored the
    // settings would be noticed.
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
    // Compared with a copy taken before the click, because Close has overwritten settings by now.
    EXPECT_EQ(settings, before);

    open();
    // findText gives -1 for a text that is not in the list, and setting that index leaves nothing
    // selected instead of the old choice.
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

TEST_F(LineFormatChoices, InstrumentColumnBesideTheLineFormat) {
    open();
    auto* frame = find_control<QGroupBox>(*window, "frmInstrument");
    ASSERT_NE(frame, nullptr);
    // As high as the line format's column, to its right.
    EXPECT_EQ(frame->geometry(), twips_rect(8055, 120, 1575, 3375));
    EXPECT_EQ(frame->geometry().top(),
              find_control<QGroupBox>(*window, "Frame5")->geometry().top());
    EXPECT_EQ(frame->title(), QStringLiteral("Instrument"));
    struct Row {
        const char* label;
        const char* caption;
        const char* control;
        const char* shown;  // for the start values
    } rows[] = {
        {"lblLineEnd", "Line end", "cmbLineEnd", "CR"},
        {"lblSkip", "Skip at START", "spnSkip", "3"},
        {"lblRequest", "Request", "txtRequest", ""},
        {"lblEvery", "Every (s)", "spnEvery", "1"},
    };
    int row = 0;
    for (const Row& r : rows) {
        auto* label = find_control<QLabel>(*frame, r.label);
        ASSERT_NE(label, nullptr) << r.label;
        EXPECT_EQ(label->text(), QString::fromLatin1(r.caption));
        EXPECT_EQ(label->geometry(), twips_rect(120, 330 + row * 780, 1335, 255)) << r.label;
        // Looked up as a plain QWidget because the rows hold different kinds of control.
        auto* control = find_control<QWidget>(*frame, r.control);
        ASSERT_NE(control, nullptr) << r.control;
        EXPECT_EQ(control->geometry(), twips_rect(120, 585 + row * 780, 1335, 300)) << r.control;
        // Reads the text as displayed, so spnEvery must show "1" and not "1.00". The last branch
        // serves both spin boxes and does not check its cast: a row with another kind of control
        // needs a branch of its own.
        const QString shown = qobject_cast<QComboBox*>(control) != nullptr
                                  ? qobject_cast<QComboBox*>(control)->currentText()
                              : qobject_cast<QLineEdit*>(control) != nullptr
                                  ? qobject_cast<QLineEdit*>(control)->text()
                                  : qobject_cast<QAbstractSpinBox*>(control)->text();
        EXPECT_EQ(shown, QString::fromLatin1(r.shown)) << r.control;
        ++row;
    }
    EXPECT_EQ(items(box("cmbLineEnd")), (QStringList{"CR", "LF", "CR or LF"}));
    EXPECT_FALSE(box("cmbLineEnd")->isEditable());
    EXPECT_EQ(find_control<QSpinBox>(*frame, "spnSkip")->maximum(), 9);
    EXPECT_EQ(find_control<QDoubleSpinBox>(*frame, "spnEvery")->minimum(), 0.1);
    // In seconds, like the minimum: 24 * 60 * 60, one day.
    EXPECT_EQ(find_control<QDoubleSpinBox>(*frame, "spnEvery")->maximum(), 86400);
}

TEST_F(LineFormatChoices, InstrumentShownFromTheSettingsAndHandedOverAtClose) {
    settings.line_end = LineEnd::kCrOrLf;
    settings.skip_lines = 0;
    settings.request = "SI\\r\\n";
    // Kept in milliseconds but shown in seconds, so 250 must appear as 0.25.
    settings.request_interval = std::chrono::milliseconds(250);
    settings.comment = "room 3";
    open();
    EXPECT_EQ(box("cmbLineEnd")->currentText(), QStringLiteral("CR or LF"));
    EXPECT_EQ(find_control<QSpinBox>(*window, "spnSkip")->value(), 0);
    EXPECT_EQ(find_control<QLineEdit>(*window, "txtRequest")->text(), QStringLiteral("SI\\r\\n"));
    EXPECT_EQ(find_control<QDoubleSpinBox>(*window, "spnEvery")->text(), QStringLiteral("0.25"));
    const Settings before = settings;
    press_close();
    EXPECT_EQ(settings, before);

    open();
    box("cmbLineEnd")->setCurrentIndex(box("cmbLineEnd")->findText(QStringLiteral("LF")));
    find_control<QSpinBox>(*window, "spnSkip")->setValue(1);
    auto* request = find_control<QLineEdit>(*window, "txtRequest");
    request->clear();
    // Typed key by key as a user would. The \x0d is there to be respelled: it comes back from
    // Close as \r.
    QTest::keyClicks(request, QStringLiteral("\\eP;1,2\\x0d"));
    auto* every = find_control<QDoubleSpinBox>(*window, "spnEvery");
    // Emptied first, or the keys would be added to the 0.25 already there.
    every->clear();
    QTest::keyClicks(every, QStringLiteral("0.2"));
    press_close();
    EXPECT_EQ(settings.line_end, LineEnd::kLf);
    EXPECT_EQ(settings.skip_lines, 1);
    EXPECT_EQ(settings.request, "\\eP;1,2\\r");  // as the settings file spells it
    EXPECT_EQ(settings.request_interval, std::chrono::milliseconds(200));
}

// A request with an escape that stands for no byte is not taken: it would send the instrument
// something else. The rest of the window is, and the user is told.
TEST_F(LineFormatChoices, RequestWithABadEscapeStaysAsItWas) {
    settings.request = "SI\\r\\n";
    open();
    std::vector<Message> told;
    // Connected after open(), which makes the window, and before Close, so that the message is
    // caught.
    QObject::connect(window, &SettingsWindow::failed,
                     [&](const Message& message) { told.push_back(message); });
    find_control<QLineEdit>(*window, "txtRequest")->setText(QStringLiteral("SI\\q"));
    // A second, valid edit shows that only the request is held back.
    find_control<QSpinBox>(*window, "spnSkip")->setValue(5);
    press_close();
    EXPECT_EQ(settings.request, "SI\\r\\n");
    EXPECT_EQ(settings.skip_lines, 5);
    // Stops the test here if nothing was told, since told[0] would then be out of range.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text,
              "The request \"SI\\q\" has an escape that is none of \\r, \\n, \\t, \\e, \\xHH "
              "and \\\\.");
    EXPECT_EQ(told[0].informative, "The request stays \"SI\\r\\n\".");
}

// Status panel 2: COM1/9600 for the start values, and after it only what differs, in one order.
TEST(PortPanel, ShowsWhatDiffersFromTheStartValues) {
    struct Case {
        // Once one of data bits, parity and stop bits differs from the start values, all three are
        // shown: {7, kEven, 1} gives 7E1 although its one stop bit is the start value.
        LineFormat format;
        LineEnd end;
        const char* text;
    } cases[] = {
        {{}, LineEnd::kCr, "COM1/9600"},
        {{7, Parity::kEven, 1}, LineEnd::kCr, "COM1/9600 7E1"},
        {{8, Parity::kMark, 1}, LineEnd::kCr, "COM1/9600 8M1"},
        {{5, Parity::kSpace, 2}, LineEnd::kCr, "COM1/9600 5S2"},
        {{}, LineEnd::kLf, "COM1/9600 LF"},
        {{7, Parity::kEven, 1}, LineEnd::kCrOrLf, "COM1/9600 7E1 CR|LF"},
        // Flow control goes to the panel's tip, not its text.
        {{8, Parity::kNone, 1, FlowControl::kRtsCts}, LineEnd::kCr, "COM1/9600"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so nothing carries over and the COM1/9600 part comes from the start
        // values.
        Settings settings;
        settings.line_format = c.format;
        settings.line_end = c.end;
        EXPECT_EQ(port_panel_text(settings), c.text);
    }
}

}  // namespace
}  // namespace sorvanta::test
