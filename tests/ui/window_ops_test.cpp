// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <vector>

#include "acquisition/failure_notices.h"
#include "core/texts.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/waiting.h"
#include "tests/ui/widget_lookup.h"
#include "ui/display_box.h"
#include "ui/qt_window_ops.h"
#include "ui/status_panels.h"

namespace sorvanta {
namespace {

// The operations over real controls in a plain window, the screen's pace kept by a ticker the
// test moves on.
class QtWindowOpsTest : public testing::Test {
  protected:
    QtWindowOpsTest()
        : panels(new StatusPanels(ticker, &owner)),
          label(new QLabel(&owner)),
          display(new DisplayBox(&owner)),
          ops(owner, *panels, *label, *display, ticker) {}

    test::ManualTicker ticker;
    QWidget owner;
    StatusPanels* panels;
    QLabel* label;
    DisplayBox* display;
    QtWindowOps ops;
};

TEST_F(QtWindowOpsTest, DisplayGivesBackTheBytesLastSet) {
    // A record with an invalid byte and a multi-byte character, ten records joined by CR LF.
    const std::string records = "1,caf\xc3\xa9\r\n2,\xff\xfe\r\n3,end";
    ops.set_display_text(records);
    EXPECT_EQ(ops.display_text(), records);
    // Shown one record a line, the invalid bytes as replacement characters.
    EXPECT_EQ(display->toPlainText(),
              QString::fromUtf8("1,café\n2,\xef\xbf\xbd\xef\xbf\xbd\n3,end"));

    // What the loop appends to is still exactly what it set.
    ops.set_display_text(ops.display_text() + "\r\n" + "4");
    EXPECT_EQ(ops.display_text(), records + "\r\n4");
    ops.set_display_text("");
    EXPECT_EQ(ops.display_text(), "");
}

TEST_F(QtWindowOpsTest, DisplayEditedByTheUserIsReadFromTheBox) {
    ops.set_display_text("a\r\nb");
    display->moveCursor(QTextCursor::End);
    display->insertPlainText(QStringLiteral("c\nd"));
    EXPECT_EQ(ops.display_text(), "a\r\nbc\r\nd");
}

// The box shows what was set at the screen's pace; a key pressed before it has caught up lands in
// the newest text, never in an older one it still showed.
TEST_F(QtWindowOpsTest, TypingLandsInTheNewestText) {
    ops.set_display_text("a");
    ops.set_display_text("a\r\nb");
    QTest::keyClick(display, Qt::Key_X);
    EXPECT_EQ(ops.display_text(), "xa\r\nb");
    test::until_quiet(ticker);
    EXPECT_EQ(display->toPlainText(), QStringLiteral("xa\nb"));
}

// A long record is cut for showing; reading the display gives back every byte.
TEST_F(QtWindowOpsTest, LongRecordIsShownCutAndReadBackWhole) {
    const std::string head(kShownRecordBytes - 1, 'h');
    // A two-byte character across the cut is left out whole.
    const std::string record = head + "\xc3\xa9" + std::string(10000, 't');
    ops.set_display_text("short\r\n" + record + "\r\nlast");
    test::until_quiet(ticker);
    EXPECT_EQ(display->toPlainText(), QStringLiteral("short\n") + QString::fromStdString(head) +
                                          QChar(0x2026) + QStringLiteral("\nlast"));
    EXPECT_EQ(ops.display_text(), "short\r\n" + record + "\r\nlast");
}

TEST_F(QtWindowOpsTest, PanelsShowTheirTextsButTheClockKeepsItsOwn) {
    ops.set_status_panel(StatusPanel::kPath, "/data/20050525.txt");
    ops.set_status_panel(StatusPanel::kPort, "COM3/14400");
    ops.set_status_panel(StatusPanel::kPhase, "RcvData...");
    const QString clock = panels->panel_text(StatusPanel::kClock);
    ops.set_status_panel(StatusPanel::kClock, "not the clock");
    test::until_quiet(ticker);
    EXPECT_EQ(panels->panel_text(StatusPanel::kPath), QStringLiteral("/data/20050525.txt"));
    EXPECT_EQ(panels->panel_text(StatusPanel::kPort), QStringLiteral("COM3/14400"));
    EXPECT_EQ(panels->panel_text(StatusPanel::kPhase), QStringLiteral("RcvData..."));
    EXPECT_NE(panels->panel_text(StatusPanel::kClock), QStringLiteral("not the clock"));
    EXPECT_FALSE(clock.isEmpty());
}

TEST_F(QtWindowOpsTest, LabelShowsItsCaption) {
    ops.set_label_caption("Com1 : Framing error detected");
    test::until_quiet(ticker);
    EXPECT_EQ(label->text(), QStringLiteral("Com1 : Framing error detected"));
}

// The box has the program's title and one OK, and holds nothing up: message_box returns while it
// stands, the window stays usable, and OK takes it away.
TEST_F(QtWindowOpsTest, MessageBoxStandsWithOneOkUnderTheProgramsTitle) {
    owner.show();
    ops.message_box({"Error : <COM3> 2"});
    auto* box = owner.findChild<QMessageBox*>(QStringLiteral("message_box"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Sorvanta"));
    EXPECT_EQ(box->text(), QStringLiteral("Error : <COM3> 2"));
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return owner.findChild<QMessageBox*>(QStringLiteral("message_box")) == nullptr; },
        test::kPatienceMs));
}

// The boxes that exist with this text, standing or dismissed and not yet gone.
std::vector<QMessageBox*> boxes_with(const QWidget& owner, const std::string& text) {
    std::vector<QMessageBox*> boxes;
    for (QMessageBox* box : owner.findChildren<QMessageBox*>()) {
        if (box->text() == QString::fromStdString(text)) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// A disk hovering at full starts a spell of failures again and again: one box stands for the
// message all along, and each new spell brings its informative text up to date.
TEST_F(QtWindowOpsTest, OneBoxStandsPerMessageAndANewSpellUpdatesIt) {
    owner.show();
    FailureNotices notices(ops);
    const std::string full = "Data file output error.  28";
    const auto spell_meets_full_disk = [&](std::size_t kept) {
        notices.message_box({full, text::data_file_advice(28, "/data/20050525.txt", kept)});
    };
    const auto says = [](const QMessageBox* box, const char* words) {
        return box->informativeText().contains(QString::fromUtf8(words));
    };

    spell_meets_full_disk(1);
    spell_meets_full_disk(2);  // the same spell: nothing new to tell
    ASSERT_EQ(boxes_with(owner, full).size(), 1u);
    QMessageBox* box = boxes_with(owner, full).front();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_TRUE(says(box, "1 record is kept"));

    for (const std::size_t kept : {40, 185}) {
        notices.spell_over();  // a record got into its file meanwhile
        spell_meets_full_disk(kept);
    }
    EXPECT_EQ(boxes_with(owner, full), std::vector<QMessageBox*>{box});
    EXPECT_TRUE(says(box, "185 records are kept"));

    // Another message stands in a box of its own.
    const std::string refused = "Unable to open data file1.  13";
    notices.message_box({refused, text::data_file_advice(13, "/data/20050525.txt", 186)});
    EXPECT_EQ(boxes_with(owner, refused).size(), 1u);
    EXPECT_EQ(boxes_with(owner, full), std::vector<QMessageBox*>{box});

    // Dismissed, it is gone, and the next spell has a box again.
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return boxes_with(owner, full).empty(); }, test::kPatienceMs));
    notices.spell_over();
    spell_meets_full_disk(3);
    ASSERT_EQ(boxes_with(owner, full).size(), 1u);
    EXPECT_TRUE(says(boxes_with(owner, full).front(), "3 records are kept"));
}

// Device paths, group and process names come from outside: the box shows them as they are,
// never as markup.
TEST_F(QtWindowOpsTest, BoxShowsOutsideNamesAsTheyAre) {
    const std::string informative =
        "COM1 leads to /dev/ttyUSB0. Another program has it open: <b>x</b> (process 7).";
    ops.message_box({"Error : <COM1> 16", informative});
    const std::vector<QMessageBox*> boxes = boxes_with(owner, "Error : <COM1> 16");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front()->informativeText(), QString::fromStdString(informative));
    int labels_with_text = 0;
    for (const QLabel* shown : boxes.front()->findChildren<QLabel*>()) {
        if (!shown->text().isEmpty()) {
            ++labels_with_text;
            EXPECT_EQ(shown->textFormat(), Qt::PlainText) << shown->text().toStdString();
        }
    }
    EXPECT_EQ(labels_with_text, 2);  // the message and the informative text
}

}  // namespace
}  // namespace sorvanta
