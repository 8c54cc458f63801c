// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/session_control.h"
#include "settings/data_directory.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/test_settings.h"
#include "tests/ui/widget_lookup.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui/status_panels.h"
#include "ui/twips.h"

namespace sorvanta {
namespace {

using test::find_control;

// A session that only remembers what the window asked of it.
class RecordingSession : public SessionControl {
  public:
    // The exchange yields the old state, so the first call returns true and a second call while
    // running returns false, leaving the state as it was.
    bool start() override { return !std::exchange(running_, true); }
    // Returns true only when a run was in progress; a stop while already stopped changes nothing.
    bool stop() override { return std::exchange(running_, false); }
    // Only counts the request and leaves running_ alone, so a test can tell an END from a STOP.
    void end() override { ++ends; }
    [[nodiscard]] bool running() const override { return running_; }
    [[nodiscard]] const Settings& settings() const override { return settings_; }
    void set_settings(const Settings& settings) override { settings_ = settings; }
    [[nodiscard]] const std::string& data_file() const override { return data_file_; }
    // The text is copied, because the view may not outlive the call; 0 is returned whether or not
    // a run is on.
    int send(std::string_view text) override {
        sent.emplace_back(text);
        return 0;
    }
    [[nodiscard]] SessionObservers::Subscription subscribe(SessionListener& listener) override {
        return observers.subscribe(listener);
    }

    int ends = 0;
    std::vector<std::string> sent;
    // What the session would tell: the test tells the window through them.
    SessionObservers observers;

  private:
    bool running_ = false;
    // Starts from the program's data directory, which is the path the window is expected to show
    // right after loading.
    Settings settings_ = test::settings_in(program_data_directory());
    std::string data_file_;
};

// The main window over a session that only records: these tests look at the controls and their
// handlers alone. Its timers come from a ticker the test moves on.
class MainWindowTest : public testing::Test {
  protected:
    // The session is attached before the window is shown, and the wait for activation matters
    // because keyboard focus is only given inside an active window. EXPECT is used since a fatal
    // ASSERT cannot return from a constructor.
    MainWindowTest() {
        window.attach(session);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    template <typename Widget>
    Widget* control(const char* name) {
        return find_control<Widget>(window, name);
    }

    QString panel(StatusPanel panel) { return control<StatusPanels>("SB1")->panel_text(panel); }

    // A real mouse press through Qt's event handling rather than a direct call of the handler, so
    // a disabled button does not react to it.
    void click(const char* button) {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }

    // The defaulted comparison checks all five flags, so one EXPECT_EQ covers a whole row of the
    // enable table.
    struct Enables {
        bool start, stop, setting, end, send;
        friend bool operator==(const Enables&, const Enables&) = default;
    };
    // The values are matched to the fields by position, so this order must stay that of Enables:
    // START, STOP, Setting, END, Send.
    Enables enables() {
        return {control<QPushButton>("Command1")->isEnabled(),
                control<QPushButton>("Command4")->isEnabled(),
                control<QPushButton>("Command2")->isEnabled(),
                control<QPushButton>("Command3")->isEnabled(),
                control<QPushButton>("Command5")->isEnabled()};
    }

    // The session and the ticker are declared before the window that uses them: members are built
    // in this order and destroyed in reverse, so both outlive the window.
    RecordingSession session;
    test::ManualTicker ticker;
    MainWindow window{ticker};
};

TEST_F(MainWindowTest, Layout) {
    struct Place {
        const char* name;
        int left, top, width, height;  // twips, in the client area
        const char* caption;
        bool visible;
    } places[] = {
        {"Label1", 120, 360, 1575, 255, "Recive Data", true},
        {"lbl_title", 1560, 360, 4455, 255, ".", true},
        {"txt_meas", 120, 720, 7455, 2655, "", true},
        {"Command5", 600, 3600, 1095, 255, "Send", false},
        {"txt_send", 2040, 3600, 5175, 270, "Send Data Input", false},
        {"Command1", 240, 4200, 1695, 375, "START", true},
        {"Command4", 2160, 4200, 1695, 375, "STOP", true},
        {"Command2", 4080, 4200, 1695, 375, "Setting", true},
        {"Command3", 6000, 4200, 1695, 375, "END", true},
        {"SB1", 0, 4770, 7890, 255, "", true},
    };
    for (const Place& p : places) {
        auto* widget = control<QWidget>(p.name);
        ASSERT_NE(widget, nullptr);
        // Mapped to the window because a control's own position is relative to its parent, while
        // the table holds client area positions.
        const QRect in_client(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_EQ(in_client, twips_rect(p.left, p.top, p.width, p.height)) << p.name;
        // Stays empty for a control that is none of the three types below, such as txt_meas, a
        // QPlainTextEdit, whose row expects an empty caption.
        QString caption;
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            caption = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            caption = label->text();
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            caption = line->text();
        }
        EXPECT_EQ(caption, QString::fromLatin1(p.caption)) << p.name;
        EXPECT_EQ(widget->isVisible(), p.visible) << p.name;
    }

    // The panels side by side from the bar's left edge.
    const int panel_twips[] = {4200, 1200, 1200, 1200};
    // Kept in twips and converted only when compared, so rounding to pixels does not add up from
    // panel to panel. The left edges come to 0, 4200, 5400 and 6600 twips.
    int left = 0;
    // Panels are numbered from 1, the widths from 0, hence the n - 1 below.
    for (int n = 1; n <= 4; ++n) {
        const QLabel* shown = control<StatusPanels>("SB1")->panel(static_cast<StatusPanel>(n));
        EXPECT_EQ(shown->geometry(), QRect(px(left), 0, px(panel_twips[n - 1]), px(255))) << n;
        EXPECT_TRUE(shown->isVisible()) << n;
        left += panel_twips[n - 1];
    }

    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Sorvanta(シリアルデータ収集ソフト)"));
    EXPECT_EQ(window.size(), QSize(px(7890), px(5025)));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_LT(window.minimumWidth(), window.maximumWidth());  // sizable
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.centralWidget()->palette().color(QPalette::Window), QColor(Qt::black));
    // The black palette colour is painted only if the widget fills its own background, so both are
    // checked.
    EXPECT_TRUE(window.centralWidget()->autoFillBackground());
}

TEST_F(MainWindowTest, Appearance) {
    auto* received = control<QLabel>("Label1");
    auto* title = control<QLabel>("lbl_title");
    auto* display = control<QPlainTextEdit>("txt_meas");
    EXPECT_EQ(received->palette().color(QPalette::WindowText), QColor(128, 255, 128));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    // The labels must leave their background unpainted for the black of the central widget to show
    // behind the green text.
    EXPECT_FALSE(received->autoFillBackground());
    EXPECT_FALSE(title->autoFillBackground());
    EXPECT_TRUE(received->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(display->palette().color(QPalette::Base), QColor(192, 255, 192));
    EXPECT_EQ(display->frameShape(), QFrame::NoFrame);

    struct Face {
        const char* name;
        QString family;
        qreal points;
        bool bold;
    } faces[] = {
        {"Label1", sans_family(), 9.75, true},
        {"lbl_title", sans_family(), 9.0, false},
        {"txt_meas", mincho_family(), 11.25, false},
        {"SB1", sans_family(), 8.25, false},
    };
    for (const Face& f : faces) {
        const QFont font = control<QWidget>(f.name)->font();
        EXPECT_EQ(font.family(), f.family) << f.name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), f.points) << f.name;
        EXPECT_EQ(font.bold(), f.bold) << f.name;
    }
    // Without Tahoma and the Windows Mincho the nearest faces stand in: a sans face, and a
    // Japanese serif one (IPAMincho where it is installed).
    const QStringList installed = QFontDatabase::families();
    // Which face is chosen depends on the fonts of the machine, so an exact family is demanded
    // only where the preferred font is absent and the expected substitute is installed.
    if (!installed.contains(QStringLiteral("Tahoma")) &&
        installed.contains(QStringLiteral("DejaVu Sans"))) {
        EXPECT_EQ(sans_family(), QStringLiteral("DejaVu Sans"));
    }
    if (installed.contains(QStringLiteral("IPAMincho")) &&
        !installed.contains(QString::fromUtf8("ＭＳ 明朝"))) {
        EXPECT_EQ(mincho_family(), QStringLiteral("IPAMincho"));
    }
    // Holds whatever fonts are found above: the display's face has to be able to show Japanese.
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Japanese).contains(mincho_family()));
}

TEST_F(MainWindowTest, LoadFillsTheStatusBar) {
    // The test program's own directory, which is writable: the data directory at start.
    EXPECT_EQ(panel(StatusPanel::kPath), QCoreApplication::applicationDirPath());
    EXPECT_EQ(panel(StatusPanel::kPort), QStringLiteral("COM1/9600"));
    EXPECT_EQ(panel(StatusPanel::kPhase), QStringLiteral("Wait..."));
    EXPECT_FALSE(session.running());

    // The clock keeps itself current: it wakes within a second, just after the next whole one,
    // and shows the time of day then.
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    const QString first = panel(StatusPanel::kClock);
    EXPECT_TRUE(time.match(first).hasMatch()) << first.toStdString();
    // Every poll moves the ticker to its next due time and compares the panel with the first
    // reading, for at most five seconds of real time.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<test::ManualTicker::TimePoint> wakes = ticker.next_due();
            // The optional is tested before it is read, so a clock that left no timer pending
            // fails here. The limit is one full second plus a millisecond, for a wake just past
            // the boundary.
            EXPECT_TRUE(wakes && *wakes - ticker.now() <= std::chrono::milliseconds(1001));
            (void)ticker.advance_to_next();
            return panel(StatusPanel::kClock) != first;
        },
        5000));
}

TEST_F(MainWindowTest, TabOrderStartsAtSetting) {
    // The loop below starts from this control, so the focus at load is settled first.
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>("Command2"));
    const char* order[] = {"Command3", "Command1", "Command4", "txt_meas", "Command2"};
    for (const char* next : order) {
        // The key goes to whatever has the focus, so each step relies on the one before. Five
        // presses lead back to Command2; the hidden Command5 and txt_send are passed over.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(next)) << next;
    }
    // Neither Enter nor Esc presses a button by itself.
    QTest::keyClick(control<QWidget>("Command2"), Qt::Key_Return);
    // Qt tells the main Return key from the keypad's Enter, so both are tried.
    QTest::keyClick(control<QWidget>("Command2"), Qt::Key_Enter);
    QTest::keyClick(control<QWidget>("Command2"), Qt::Key_Escape);
    // Had a key pressed the focused Setting button, a settings window would exist now.
    EXPECT_EQ(window.settings_window(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(session.running());
    EXPECT_EQ(session.ends, 0);
}

TEST_F(MainWindowTest, ButtonsFollowTheEnableTable) {
    // In field order: while stopped all but Send are enabled, STOP included; while running only
    // STOP and Send are.
    const Enables stopped{true, true, true, true, false};
    const Enables running{false, true, false, false, true};
    EXPECT_EQ(enables(), stopped);
    click("Command1");
    EXPECT_TRUE(session.running());
    EXPECT_EQ(enables(), running);
    // The session names the phases, not the window.
    EXPECT_EQ(panel(StatusPanel::kPhase), QStringLiteral("Wait..."));
    click("Command4");
    EXPECT_FALSE(session.running());
    EXPECT_EQ(enables(), stopped);
    // A second START shows that the table also holds after a STOP, not just from the first state.
    click("Command1");
    EXPECT_EQ(enables(), running);
}

TEST_F(MainWindowTest, SettingShowsOneNonModalSettingsWindow) {
    click("Command2");
    SettingsWindow* settings = window.settings_window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(settings->isModal());
    EXPECT_EQ(settings->parentWidget(), &window);  // owned: not a task-bar window of its own
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A second press brings the same window forward rather than loading another.
    find_control<QLineEdit>(*settings, "Text1")->setText(QStringLiteral("typed"));
    // The main window is made active again so that the second press comes with the settings window
    // no longer in front.
    window.activateWindow();
    click("Command2");
    EXPECT_EQ(window.settings_window(), settings);
    // The typed text was never saved, so finding it here shows that the fields were not loaded
    // again.
    EXPECT_EQ(find_control<QLineEdit>(*settings, "Text1")->text(), QStringLiteral("typed"));

    // It stays usable during a run.
    click("Command1");
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_TRUE(find_control<QPushButton>(*settings, "Command1")->isEnabled());
    click("Command4");

    // Closed by its frame, it is loaded afresh at the next press.
    settings->close();
    // The window is asked for its settings window again after this press, as the pointer held from
    // before the close may no longer be valid.
    click("Command2");
    ASSERT_NE(window.settings_window(), nullptr);
    // The unsaved "typed" is gone, and the field shows the value from the session's settings
    // again.
    EXPECT_EQ(find_control<QLineEdit>(*window.settings_window(), "Text1")->text(),
              QStringLiteral("Vartu"));
}

TEST_F(MainWindowTest, SettingsCloseShowsThePortOnTheMainWindow) {
    click("Command2");
    SettingsWindow* settings = window.settings_window();
    ASSERT_NE(settings, nullptr);
    auto* port = find_control<QComboBox>(*settings, "cmb1");
    // Set as free text, so the port need not be among the entries of the list.
    port->setEditText(QStringLiteral("COM12"));
    QTest::mouseClick(find_control<QPushButton>(*settings, "Command1"), Qt::LeftButton);
    // Timers do not run by themselves on a manual ticker, so it is driven here before the panels
    // are read.
    test::until_quiet(ticker);
    // The text "COM12" must have reached the session as port number 12, not merely as a label.
    EXPECT_EQ(session.settings().port, PortLocation{ComPort{12}});
    EXPECT_EQ(panel(StatusPanel::kPort), QStringLiteral("COM12/9600"));
    // The recording session's data file name is never set, so the panel goes from the directory
    // shown at load to blank.
    EXPECT_EQ(panel(StatusPanel::kPath), QString());  // no data file yet
    // The window may be disposed of only once events are processed, so its disappearance is waited
    // for rather than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.settings_window() == nullptr; }, 5000));
}

}  // namespace
}  // namespace sorvanta
