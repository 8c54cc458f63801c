// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "acquisition/failure_notices.h"
#include "core/session_events.h"
#include "core/texts.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/waiting.h"
#include "tests/ui/widget_lookup.h"
#include "ui/display_box.h"
#include "ui/status_panels.h"
#include "ui/window_view.h"

namespace sorvanta {
namespace {

// The view over real controls in a plain window, listening to observers the test tells, the
// screen's pace kept by a ticker the test moves on.
class WindowViewTest : public testing::Test {
  protected:
    WindowViewTest()
        : panels(new StatusPanels(ticker, &owner)),
          label(new QLabel(&owner)),
          display(new DisplayBox(&owner)),
          view(owner, *panels, *label, *display, ticker) {}

    // A record as the session tells it.
    void record(const std::string& text) {
        observers.tell(&SessionListener::on_record, RecordEvent{.text = text});
    }
    void records(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            record(text);
        }
    }

    test::ManualTicker ticker;
    QWidget owner;
    StatusPanels* panels;
    QLabel* label;
    DisplayBox* display;
    WindowView view;
    SessionObservers observers;
    SessionObservers::Subscription listening = observers.subscribe(view);
};

TEST_F(WindowViewTest, DisplayGivesBackTheBytesOfItsRecords) {
    // A record with an invalid byte and a multi-byte character, records joined by CR LF.
    const std::string shown = "1,caf\xc3\xa9\r\n2,\xff\xfe\r\n3,end";
    records({"1,caf\xc3\xa9", "2,\xff\xfe", "3,end"});
    EXPECT_EQ(view.display_text(), shown);
    // Shown one record a line, the invalid bytes as replacement characters, once the frame is
    // over.
    test::until_quiet(ticker);
    EXPECT_EQ(display->toPlainText(),
              QString::fromUtf8("1,café\n2,\xef\xbf\xbd\xef\xbf\xbd\n3,end"));

    // What the next record follows is still exactly what was shown.
    record("4");
    EXPECT_EQ(view.display_text(), shown + "\r\n4");
    // A run's first record replaces them, an empty one too.
    observers.tell(&SessionListener::on_phase, SessionPhase::kReceiving);
    record("");
    EXPECT_EQ(view.display_text(), "");
}

TEST_F(WindowViewTest, DisplayEditedByTheUserIsReadFromTheBox) {
    records({"a", "b"});
    test::until_quiet(ticker);  // the user edits what the box shows
    display->moveCursor(QTextCursor::End);
    display->insertPlainText(QStringLiteral("c\nd"));
    EXPECT_EQ(view.display_text(), "a\r\nbc\r\nd");
    // The next record follows what the user made of it.
    record("e");
    EXPECT_EQ(view.display_text(), "a\r\nbc\r\nd\r\ne");
}

// The box shows what was set at the screen's pace; a key pressed before it has caught up lands in
// the newest text, never in an older one it still showed.
TEST_F(WindowViewTest, TypingLandsInTheNewestText) {
    records({"a", "b"});
    QTest::keyClick(display, Qt::Key_X);
    EXPECT_EQ(view.display_text(), "xa\r\nb");
    test::until_quiet(ticker);
    EXPECT_EQ(display->toPlainText(), QStringLiteral("xa\nb"));
}

// A long record is cut for showing; reading the display gives back every byte.
TEST_F(WindowViewTest, LongRecordIsShownCutAndReadBackWhole) {
    const std::string head(kShownRecordBytes - 1, 'h');
    // A two-byte character across the cut is left out whole.
    const std::string long_record = head + "\xc3\xa9" + std::string(10000, 't');
    records({"short", long_record, "last"});
    test::until_quiet(ticker);
    EXPECT_EQ(display->toPlainText(), QStringLiteral("short\n") + QString::fromStdString(head) +
                                          QChar(0x2026) + QStringLiteral("\nlast"));
    EXPECT_EQ(view.display_text(), "short\r\n" + long_record + "\r\nlast");
}

// The display shows ten records at a time: the eleventh replaces them, and the next follow it.
TEST_F(WindowViewTest, EleventhRecordReplacesTheDisplay) {
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) {
        twelve.push_back("R" + std::to_string(100000 + i));
    }
    std::vector<std::string> shown;
    for (const std::string& text : twelve) {
        record(text);
        shown.push_back(view.display_text());
    }
    std::string ten = twelve[0];
    for (std::size_t i = 1; i < 10; ++i) {
        ten += "\r\n" + twelve[i];
    }
    EXPECT_EQ(shown[9], ten);
    EXPECT_EQ(shown[10], twelve[10]);
    EXPECT_EQ(shown[11], twelve[10] + "\r\n" + twelve[11]);
    test::until_quiet(ticker);
    EXPECT_EQ(display->toPlainText(), QString::fromStdString(twelve[10] + "\n" + twelve[11]));
}

// Each run's records start afresh, however many the last run left: its first replaces them.
TEST_F(WindowViewTest, EachRunsFirstRecordReplacesTheDisplay) {
    observers.tell(&SessionListener::on_phase, SessionPhase::kReceiving);
    records({"A", "B", "C"});
    observers.tell(&SessionListener::on_phase, SessionPhase::kStopped);
    observers.tell(&SessionListener::on_phase, SessionPhase::kInitializing);
    EXPECT_EQ(view.display_text(), "A\r\nB\r\nC");  // until the new run's first record
    observers.tell(&SessionListener::on_phase, SessionPhase::kReceiving);
    records({"D", "E"});
    EXPECT_EQ(view.display_text(), "D\r\nE");
}

// What the session tells shows in the panels: the phase in panel 3, a data file made in panel 1.
TEST_F(WindowViewTest, PhasesAndDataFilesShowInThePanels) {
    const struct {
        SessionPhase phase;
        const char* shown;
    } phases[] = {{SessionPhase::kInitializing, "Initialize..."},
                  {SessionPhase::kReceiving, "RcvData..."},
                  {SessionPhase::kStopped, "Stop..."},
                  {SessionPhase::kIdle, "Wait..."}};
    for (const auto& p : phases) {
        observers.tell(&SessionListener::on_phase, p.phase);
        view.show_now();
        EXPECT_EQ(panels->panel_text(StatusPanel::kPhase), QString::fromLatin1(p.shown));
    }
    observers.tell(&SessionListener::on_data_file_made, std::string_view("/data/20050525.txt"));
    view.show_now();
    EXPECT_EQ(panels->panel_text(StatusPanel::kPath), QStringLiteral("/data/20050525.txt"));
}

TEST_F(WindowViewTest, PanelsShowTheirTextsButTheClockKeepsItsOwn) {
    view.set_status_panel(StatusPanel::kPath, "/data/20050525.txt");
    view.set_status_panel(StatusPanel::kPort, "COM3/14400");
    view.set_status_panel(StatusPanel::kPhase, "RcvData...");
    const QString clock = panels->panel_text(StatusPanel::kClock);
    view.set_status_panel(StatusPanel::kClock, "not the clock");
    test::until_quiet(ticker);
    EXPECT_EQ(panels->panel_text(StatusPanel::kPath), QStringLiteral("/data/20050525.txt"));
    EXPECT_EQ(panels->panel_text(StatusPanel::kPort), QStringLiteral("COM3/14400"));
    EXPECT_EQ(panels->panel_text(StatusPanel::kPhase), QStringLiteral("RcvData..."));
    EXPECT_NE(panels->panel_text(StatusPanel::kClock), QStringLiteral("not the clock"));
    EXPECT_FALSE(clock.isEmpty());
}

TEST_F(WindowViewTest, LabelShowsThePortEvents) {
    observers.tell(&SessionListener::on_port_event,
                   PortEvent{.kind = PortEvent::Kind::kLineEvent, .line_event = LineEvent::kFrame});
    test::until_quiet(ticker);
    EXPECT_EQ(label->text(), QStringLiteral("Com1 : Framing error detected"));
    observers.tell(&SessionListener::on_port_event,
                   PortEvent{.kind = PortEvent::Kind::kReconnected,
                             .port = DevicePath{"/dev/serial/by-id/usb-Bench_Meter-if00"}});
    test::until_quiet(ticker);
    EXPECT_EQ(label->text(),
              QStringLiteral("/dev/serial/by-id/usb-Bench_Meter-if00 : Reconnected"));
    observers.tell(&SessionListener::on_port_event, PortEvent{.kind = PortEvent::Kind::kCleared});
    test::until_quiet(ticker);
    EXPECT_EQ(label->text(), QStringLiteral("."));
}

// The box has the program's title and one OK, and holds nothing up: message_box returns while it
// stands, the window stays usable, and OK takes it away.
TEST_F(WindowViewTest, MessageBoxStandsWithOneOkUnderTheProgramsTitle) {
    owner.show();
    observers.tell(&SessionListener::on_failure, Message("Error : <COM3> 2"));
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
TEST_F(WindowViewTest, OneBoxStandsPerMessageAndANewSpellUpdatesIt) {
    owner.show();
    FailureNotices notices(observers);
    const std::string full = "Data file output error.  28";
    const auto spell_meets_full_disk = [&](std::size_t kept) {
        notices.failure({full, text::data_file_advice(28, "/data/20050525.txt", kept)});
    };
    const auto says = [](const QMessageBox* box, const char* words) {
        return box->informativeText().contains(QString::fromUtf8(words));
    };

    spell_meets_full_disk(1);
    ASSERT_EQ(boxes_with(owner, full).size(), 1u);
    QMessageBox* box = boxes_with(owner, full).front();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_TRUE(says(box, "1 record is kept"));
    // The same spell: the same box, its count kept up to date at the screen's pace.
    spell_meets_full_disk(2);
    spell_meets_full_disk(30);
    test::until_quiet(ticker);
    ASSERT_EQ(boxes_with(owner, full), std::vector<QMessageBox*>{box});
    EXPECT_TRUE(says(box, "30 records are kept"));

    for (const std::size_t kept : {40, 185}) {
        notices.spell_over();  // a record got into its file meanwhile
        spell_meets_full_disk(kept);
    }
    EXPECT_EQ(boxes_with(owner, full), std::vector<QMessageBox*>{box});
    EXPECT_TRUE(says(box, "185 records are kept"));

    // Another message stands in a box of its own.
    const std::string refused = "Unable to open data file1.  13";
    notices.failure({refused, text::data_file_advice(13, "/data/20050525.txt", 186)});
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

// Once records reach their files again, the box says how many kept records were written, and
// goes a few seconds later; a new spell before then keeps it.
TEST_F(WindowViewTest, TheDataFileBoxSaysWhenWritingWorksAgainAndGoes) {
    owner.show();
    FailureNotices notices(observers);
    const std::string full = "Data file output error.  28";
    notices.failure({full, text::data_file_advice(28, "/data/20050525.txt", 30)});
    ASSERT_EQ(boxes_with(owner, full).size(), 1u);
    QMessageBox* box = boxes_with(owner, full).front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));

    notices.spell_over(30);
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Writing works again: 30 kept records were written to their data "
                             "files."));
    ticker.advance(WindowView::kOverBoxStays / 2);
    notices.failure({full, text::data_file_advice(28, "/data/20050525.txt", 1)});  // full again
    ticker.advance(WindowView::kOverBoxStays);
    EXPECT_EQ(boxes_with(owner, full), std::vector<QMessageBox*>{box});
    EXPECT_TRUE(box->isVisible());

    notices.spell_over(1);
    ticker.advance(WindowView::kOverBoxStays - std::chrono::milliseconds(1));
    EXPECT_TRUE(box->isVisible());
    ticker.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return boxes_with(owner, full).empty(); }, test::kPatienceMs));
}

// Device paths, group and process names come from outside: the box shows them as they are,
// never as markup.
TEST_F(WindowViewTest, BoxShowsOutsideNamesAsTheyAre) {
    const std::string informative =
        "COM1 leads to /dev/ttyXYZ0. Another program has it open: <b>x</b> (process 7).";
    view.message_box({"Error : <COM1> 16", informative});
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
