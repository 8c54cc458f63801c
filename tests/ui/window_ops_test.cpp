#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "tests/support/waiting.h"
#include "tests/ui/widget_lookup.h"
#include "ui/display_box.h"
#include "ui/qt_window_ops.h"
#include "ui/status_panels.h"

namespace sorvanta {
namespace {

// The operations over real controls in a plain window.
class QtWindowOpsTest : public testing::Test {
  protected:
    QtWindowOpsTest()
        : panels(new StatusPanels(&owner)),
          label(new QLabel(&owner)),
          display(new DisplayBox(&owner)),
          ops(owner, *panels, *label, *display) {}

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
    test::until_quiet();
    EXPECT_EQ(display->toPlainText(), QStringLiteral("xa\nb"));
}

// A long record is cut for showing; reading the display gives back every byte.
TEST_F(QtWindowOpsTest, LongRecordIsShownCutAndReadBackWhole) {
    const std::string head(kShownRecordBytes - 1, 'h');
    // A two-byte character across the cut is left out whole.
    const std::string record = head + "\xc3\xa9" + std::string(10000, 't');
    ops.set_display_text("short\r\n" + record + "\r\nlast");
    test::until_quiet();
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
    test::until_quiet();
    EXPECT_EQ(panels->panel_text(StatusPanel::kPath), QStringLiteral("/data/20050525.txt"));
    EXPECT_EQ(panels->panel_text(StatusPanel::kPort), QStringLiteral("COM3/14400"));
    EXPECT_EQ(panels->panel_text(StatusPanel::kPhase), QStringLiteral("RcvData..."));
    EXPECT_NE(panels->panel_text(StatusPanel::kClock), QStringLiteral("not the clock"));
    EXPECT_FALSE(clock.isEmpty());
}

TEST_F(QtWindowOpsTest, LabelShowsItsCaption) {
    ops.set_label_caption("Com1 : Framing error detected");
    test::until_quiet();
    EXPECT_EQ(label->text(), QStringLiteral("Com1 : Framing error detected"));
}

// The box has the program's title and one OK, and holds nothing up: message_box returns while it
// stands, the window stays usable, and OK takes it away.
TEST_F(QtWindowOpsTest, MessageBoxStandsWithOneOkUnderTheProgramsTitle) {
    owner.show();
    ops.message_box("Error : <COM3> 2");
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

}  // namespace
}  // namespace sorvanta
