// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "core/one_line.h"
#include "core/texts.h"
#include "tests/support/fake_devices.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main_window_stand_in.h"
#include "tests/ui/widget_lookup.h"
#include "ui/dir_list.h"
#include "ui/drive_list.h"
#include "ui/main_window_handlers.h"
#include "ui/settings_values.h"
#include "ui/settings_window.h"
#include "ui/twips.h"

namespace sorvanta {
namespace {

using test::find_control;

// Each CR LF pair counts as one break and a lone CR or LF as one too. In "a\r\n\r\nb" there are
// two pairs, hence two spaces. "a\n\rb" has its characters in the other order, which is no pair,
// so it also gives two. Spaces at the ends are kept, not trimmed.
TEST(CommentLines, LineBreaksBecomeSpaces) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"plain", "plain"},     {"a\r\nb", "a b"},
        {"a\nb", "a b"},        {"a\rb", "a b"},
        {"a\r\n\r\nb", "a  b"}, {"\r\nlead and tail\n", " lead and tail "},
        {"a\n\rb", "a  b"},     {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(one_line(c.text), c.line) << c.text;
    }
}

// The comment goes into the header line of every new data file: at most 1,024 bytes, cut at
// the end of a character, as the settings file, the Setting window and the logger keep it.
TEST(FileComments, AreCutToTheirBoundAtTheEndOfACharacter) {
    const std::string a1020(1020, 'a');
    struct Case {
        const char* name;
        std::string text;
        std::string kept;
    } cases[] = {
        {"FitsExactly", a1020 + "abcd", a1020 + "abcd"},
        {"OneByteOver", a1020 + "abcde", a1020 + "abcd"},
        {"TwoByteCharacterAcross", a1020 + "abc\xC3\xA9", a1020 + "abc"},
        {"ThreeByteCharacterAcross", a1020 + "ab\xE6\xB8\xAC", a1020 + "ab"},
        {"FourByteCharacterFits", a1020 + "\xF0\x9F\x98\x80", a1020 + "\xF0\x9F\x98\x80"},
        {"FourByteCharacterAcross", a1020 + "a\xF0\x9F\x98\x80", a1020 + "a"},
        // Bytes that are no UTF-8 count one each.
        {"StrayBytes", a1020 + "abc\xFF\xFE", a1020 + "abc\xFF"},
        {"LineBreaksFirst", "a\r\nb", "a b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_comment(c.text), c.kept) << c.name;
    }
}

// The number is the run of digits that ends the entry, whatever comes before it, and leading zeros
// don't count: "COM007" gives 7. 32767 is the largest std::int16_t, so 32768 gives no port instead
// of wrapping to a negative one. The twenty nines would overflow even a 64-bit integer, so the
// conversion itself has to notice overflow.
TEST(PortEntries, ReadByTheirTrailingDigits) {
    struct Case {
        const char* entry;
        std::optional<std::int16_t> port;
    } cases[] = {
        {"COM3", 3},
        {"COM12", 12},
        {"7", 7},
        {"COM007", 7},
        {"COM32767", 32767},
        {"COMx", std::nullopt},      // no trailing digits
        {"", std::nullopt},          // emptied
        {"COM3 ", std::nullopt},     // the digits must end the entry
        {"COM32768", std::nullopt},  // more than a port number holds
        {"COM99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port_number(c.entry), c.port) << c.entry;
    }
}

// An entry that begins as a device server's address is read as one, never by its digits.
TEST(PortEntries, AddressesAreReadByTheirScheme) {
    struct Case {
        const char* entry;
        bool named;  // it names a network port
        std::optional<NetworkAddress> address;
    } cases[] = {
        {"rfc2217://lab-np1:4001", true, NetworkAddress{"rfc2217", "lab-np1", 4001}},
        {"tcp://[::1]:4002", true, NetworkAddress{"tcp", "::1", 4002}},
        {" TCP://127.0.0.1:4001 ", true, NetworkAddress{"tcp", "127.0.0.1", 4001}},
        {"tcp://lab-np1", true, std::nullopt},        // no port
        {"tcp://lab np1:4001", true, std::nullopt},   // not COM4001
        {"rfc2217://lab-np1:0", true, std::nullopt},  // nor COM0
        {"tcp:/lab-np1:4001", false, std::nullopt},   // read by its digits as any entry
        {"COM4001", false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_network_port(c.entry), c.named) << c.entry;
        EXPECT_EQ(network_port(c.entry), c.address) << c.entry;
    }
}

// A Settings window over settings of its own, with a recording main window: Close hands them back
// as the main window takes them.
class SettingsWindowTest : public testing::Test {
  protected:
    SettingsWindowTest() {
        state.data_directory = data.path();
        // As the main window opens: the data directory in panel 1.
        main_window_load(state, main_window.view);
        std::filesystem::create_directory(data.file("beta"));
        std::filesystem::create_directory(data.file("Alpha"));
        std::filesystem::create_directory(data.file("gamma"));
        test::write_file(data.file("notes.txt"), "not a directory");
    }
    ~SettingsWindowTest() override { delete window.data(); }

    SettingsWindow& open() {
        delete window.data();
        window = new SettingsWindow(state, ticker, nullptr, devices.root(),
                                    test::FakeDevices::device_test());
        window->setAttribute(Qt::WA_DeleteOnClose);
        main_window.take_failures_of(*window);
        QObject::connect(window, &SettingsWindow::settings_closed, [this](const Settings& closed) {
            state = closed;
            show_settings_closed(state, data_file, main_window.view);
        });
        window->show();
        return *window;
    }

    template <typename Widget>
    Widget* control(const char* name) {
        // This dereferences window, so it needs a window that is open: after press_close() the
        // pointer is null. The search goes down through the frames, so a control nested in a group
        // box is found by its name alone.
        return find_control<Widget>(*window, name);
    }

    // Key events make the line edit report an edit by the user, which setText() would not do. The
    // Delete key is needed for an empty text: typing nothing over a selection would leave the old
    // entry in place.
    void type_into(QComboBox* box, const QString& text) {
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(box->lineEdit(), text);
    }

    // The click is handled before mouseClick() returns, but a window with WA_DeleteOnClose is only
    // queued for deletion. No event loop runs here to carry that out, so the deferred deletions
    // are sent by hand. Afterwards window is null, and control pointers fetched earlier must not
    // be used.
    void press_close() {
        QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::TempDir data;
    // The machine's own devices and aliases stay out of it: a device tree and a configuration
    // directory of the test's own.
    test::FakeDevices devices;
    test::TempDir config;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    Settings state;
    std::string data_file;  // the data file the main window last chose
    test::MainWindowStandIn main_window;
    test::ManualTicker ticker;
    QPointer<SettingsWindow> window;
};

// Push buttons, check boxes and radio buttons all share the QAbstractButton case. Combo boxes,
// line edits and lists match no case and give an empty string, which is what the layout table
// holds for them.
QString caption_of(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        return frame->title();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    return {};
}

TEST_F(SettingsWindowTest, Layout) {
    open();
    struct Place {
        const char* name;
        const char* parent;
        int left, top, width, height;  // twips, within the parent
        const char* caption;
    } places[] = {
        {"Frame1", "SettingsWindow", 120, 120, 3135, 735, "Save Data"},
        {"Check1", "Frame1", 360, 360, 1335, 255, "Date/Time"},
        // Check3 and Label1 are wider than the drawn 1215 twips so that their captions are
        // whole in the sans face present (DejaVu Sans stands in for the narrower Tahoma).
        {"Check3", "Frame1", 1680, 360, 1335, 255, "Mili Second"},
        {"Frame2", "SettingsWindow", 120, 960, 3135, 855, "COM Port"},
        {"cmb1", "Frame2", 480, 360, 975, 300, ""},
        {"cmb2", "Frame2", 1680, 360, 1335, 300, ""},
        {"Frame3", "SettingsWindow", 120, 1920, 3135, 855, "File Comment"},
        {"Text1", "Frame3", 480, 360, 2535, 270, ""},
        {"frm4", "SettingsWindow", 120, 2880, 3135, 735, "File Save Interval"},
        {"Option1_0", "frm4", 360, 360, 855, 255, "Date"},
        {"Option1_1", "frm4", 1440, 360, 855, 255, "Hour"},
        {"Label1", "SettingsWindow", 3480, 120, 2655, 255, "Data Save Path"},
        {"Drive1", "SettingsWindow", 3480, 360, 2655, 300, ""},
        {"Dir1", "SettingsWindow", 3480, 720, 2655, 1980, ""},
        {"Command1", "SettingsWindow", 3600, 3120, 2415, 375, "Close"},
    };
    for (const Place& p : places) {
        auto* widget = control<QWidget>(p.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(p.parent)) << p.name;
        EXPECT_EQ(widget->geometry(), twips_rect(p.left, p.top, p.width, p.height)) << p.name;
        EXPECT_EQ(caption_of(widget), QString::fromLatin1(p.caption)) << p.name;
    }

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Setting"));
    // The layout's size, and the line format's and the instrument's columns on the right
    // (line_format_test.cpp).
    EXPECT_EQ(window->size(), QSize(px(9750), px(3675)));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // a fixed border
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->isModal());
    EXPECT_FALSE(window->windowIcon().isNull());

    auto items = [](const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    };
    EXPECT_EQ(items(control<QComboBox>("cmb1")),
              (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5"}));
    EXPECT_EQ(items(control<QComboBox>("cmb2")).mid(0, 4),
              (QStringList{"4800", "9600", "14400", "38400"}));
    EXPECT_TRUE(control<QComboBox>("cmb1")->isEditable());
    EXPECT_TRUE(control<QComboBox>("cmb2")->isEditable());
    EXPECT_EQ(control<QComboBox>("Drive1")->itemText(0), QStringLiteral("/"));
}

TEST_F(SettingsWindowTest, LoadShowsTheSharedSettings) {
    state.port = ComPort{12};
    state.speed = "14400";
    state.stamp_date_time = true;
    state.stamp_milliseconds = true;
    state.comment = "Lab 2 測定";
    state.file_span = FileSpan::kHourly;
    open();
    EXPECT_EQ(control<QComboBox>("cmb1")->currentText(), QStringLiteral("COM12"));
    EXPECT_EQ(control<QComboBox>("cmb2")->currentText(), QStringLiteral("14400"));
    EXPECT_TRUE(control<QCheckBox>("Check1")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("Check3")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("Check3")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("Text1")->text(), QString::fromUtf8("Lab 2 測定"));
    EXPECT_TRUE(control<QRadioButton>("Option1_1")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("Option1_0")->isChecked());
    EXPECT_EQ(control<DirList>("Dir1")->path(), data.path());
}

TEST_F(SettingsWindowTest, CloseWithTheStartValuesChangesNothing) {
    open();
    // "Date/Time" shows the setting, not its ticked layout state, so Close keeps stamping off.
    EXPECT_FALSE(control<QCheckBox>("Check1")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("Check3")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("Check3")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("Text1")->text(), QStringLiteral("Vartu"));
    EXPECT_TRUE(control<QRadioButton>("Option1_0")->isChecked());

    state.comment = "";
    const Settings before = state;
    control<QLineEdit>("Text1")->clear();  // the comment as it was: empty
    press_close();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(state.data_directory, before.data_directory);
    EXPECT_EQ(state.port, before.port);
    EXPECT_EQ(state.speed, before.speed);
    EXPECT_FALSE(state.stamp_date_time);
    EXPECT_FALSE(state.stamp_milliseconds);
    EXPECT_EQ(state.comment, "");
    EXPECT_EQ(state.file_span, FileSpan::kDaily);
}

// Typing stops at the bound, and a longer paste is cut at the end of the last character that
// fits: the box never holds more than a file comment, so Close cuts nothing unseen.
TEST_F(SettingsWindowTest, CommentBoxHoldsNoMoreThanAFileComment) {
    open();
    auto* comment = control<QLineEdit>("Text1");
    EXPECT_EQ(comment->maxLength(), 1024);
    comment->selectAll();
    comment->insert(QString(2000, QLatin1Char('x')));
    EXPECT_EQ(comment->text(), QString(1024, QLatin1Char('x')));
    QTest::keyClick(comment, Qt::Key_Y);
    EXPECT_EQ(comment->text(), QString(1024, QLatin1Char('x')));

    comment->selectAll();
    comment->insert(QString(1000, QChar(0x6E2C)));  // 3 bytes each in UTF-8
    EXPECT_EQ(comment->text(), QString(341, QChar(0x6E2C)));
    press_close();
    EXPECT_EQ(state.comment.size(), 1023u);
}

TEST_F(SettingsWindowTest, PortEntriesAtClose) {
    struct Case {
        const char* typed;
        std::int16_t port;
    } cases[] = {
        {"COM12", 12}, {"7", 7}, {"COM3", 3}, {"COMx", 5}, {"", 5}, {"COM70000", 5},
    };
    for (const Case& c : cases) {
        state.port = ComPort{5};
        open();
        type_into(control<QComboBox>("cmb1"), QString::fromLatin1(c.typed));
        press_close();
        EXPECT_EQ(state.port, PortLocation{ComPort{c.port}}) << c.typed;
        EXPECT_EQ(main_window.panel(StatusPanel::kPort), "COM" + std::to_string(c.port) + "/9600")
            << c.typed;
    }
    // A choice from the list counts as typed.
    open();
    control<QComboBox>("cmb1")->setCurrentIndex(1);
    press_close();
    EXPECT_EQ(state.port, PortLocation{ComPort{2}});
}

QStringList items_of(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        texts << box->itemText(i);
    }
    return texts;
}

TEST_F(SettingsWindowTest, NetworkPortEntriesAtClose) {
    struct Case {
        const char* typed;
        PortLocation port;
        const char* panel;
        std::vector<std::string> messages;
    } cases[] = {
        {"rfc2217://lab-np1:4001",
         NetworkAddress{"rfc2217", "lab-np1", 4001},
         "lab-np1:4001/9600",
         {}},
        {"tcp://[::1]:4002", NetworkAddress{"tcp", "::1", 4002}, "[::1]:4002", {}},
        // None: the port stays, and the box says what an address is.
        {"tcp://lab np1:4001",
         ComPort{5},
         "COM5/9600",
         {text::not_a_network_address("tcp://lab np1:4001")}},
    };
    for (const Case& c : cases) {
        state.port = ComPort{5};
        state.recent_ports.clear();
        main_window.messages.clear();
        open();
        type_into(control<QComboBox>("cmb1"), QString::fromLatin1(c.typed));
        EXPECT_TRUE(control<QComboBox>("cmb1")->toolTip().contains(QString::fromLatin1(c.typed)))
            << c.typed;
        press_close();
        EXPECT_EQ(state.port, c.port) << c.typed;
        EXPECT_EQ(main_window.panel(StatusPanel::kPort), c.panel) << c.typed;
        EXPECT_EQ(main_window.messages, c.messages) << c.typed;
    }
}

// The device servers chosen before follow the fixed choices, newest first, eight at most; the
// list is as wide as the longest, and the narrow entry's tooltip holds the whole address.
TEST_F(SettingsWindowTest, RecentNetworkPortsAreOfferedNewestFirst) {
    QStringList offered;
    for (int i = 8; i >= 1; --i) {
        state.recent_ports.push_back({"tcp", "np" + std::to_string(i) + ".lab.example", 4000});
    }
    for (const NetworkAddress& address : state.recent_ports) {
        offered << QString::fromStdString(text::port_name(address));
    }
    state.port = state.recent_ports.back();
    open();
    auto* box = control<QComboBox>("cmb1");
    EXPECT_EQ(items_of(box), QStringList({"COM1", "COM2", "COM3", "COM4", "COM5"}) + offered);
    EXPECT_EQ(box->currentText(), QStringLiteral("tcp://np1.lab.example:4000"));
    EXPECT_GE(box->view()->minimumWidth(),
              box->view()->fontMetrics().horizontalAdvance(offered.front()));
    EXPECT_GT(box->view()->minimumWidth(), box->width());
    EXPECT_EQ(box->toolTip(),
              QStringLiteral("<p style='white-space:pre'>tcp://np1.lab.example:4000</p>"));

    // Chosen again, the oldest comes first; a new one pushes the oldest out.
    press_close();
    EXPECT_EQ(state.recent_ports.front(), (NetworkAddress{"tcp", "np1.lab.example", 4000}));
    EXPECT_EQ(state.recent_ports.size(), kRecentPortsKept);
    open();
    type_into(control<QComboBox>("cmb1"), QStringLiteral("rfc2217://[::1]:4001"));
    press_close();
    ASSERT_EQ(state.recent_ports.size(), kRecentPortsKept);
    EXPECT_EQ(state.recent_ports[0], (NetworkAddress{"rfc2217", "::1", 4001}));
    EXPECT_EQ(state.recent_ports[1], (NetworkAddress{"tcp", "np1.lab.example", 4000}));
    EXPECT_EQ(state.recent_ports[2], (NetworkAddress{"tcp", "np8.lab.example", 4000}));
    EXPECT_EQ(state.recent_ports.back(), (NetworkAddress{"tcp", "np3.lab.example", 4000}));
    // A COM port chosen leaves them as they are.
    const std::vector<NetworkAddress> recent = state.recent_ports;
    open();
    type_into(control<QComboBox>("cmb1"), QStringLiteral("COM2"));
    press_close();
    EXPECT_EQ(state.port, PortLocation{ComPort{2}});
    EXPECT_EQ(state.recent_ports, recent);
}

// Text that looks like markup is shown in the tooltip as typed.
TEST_F(SettingsWindowTest, TheEntrysTooltipIsPlainText) {
    open();
    auto* box = control<QComboBox>("cmb1");
    type_into(box, QStringLiteral("<b>tcp://x:1</b>"));
    EXPECT_EQ(box->toolTip(),
              QStringLiteral("<p style='white-space:pre'>&lt;b&gt;tcp://x:1&lt;/b&gt;</p>"));
}

TEST_F(SettingsWindowTest, RoundTrip) {
    open();
    type_into(control<QComboBox>("cmb1"), QStringLiteral("COM12"));
    type_into(control<QComboBox>("cmb2"), QStringLiteral("4800x"));  // stored as typed
    QTest::mouseClick(control<QCheckBox>("Check1"), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>("Check3"), Qt::LeftButton);
    auto* comment = control<QLineEdit>("Text1");
    comment->selectAll();
    comment->insert(QString::fromUtf8("測定"));  // as an input method would
    QTest::keyClicks(comment, QStringLiteral(" A"));
    QTest::mouseClick(control<QRadioButton>("Option1_1"), Qt::LeftButton);
    press_close();

    EXPECT_EQ(state.port, PortLocation{ComPort{12}});
    EXPECT_EQ(state.speed, "4800x");
    EXPECT_TRUE(state.stamp_date_time);
    EXPECT_TRUE(state.stamp_milliseconds);
    EXPECT_EQ(state.comment, "測定 A");
    EXPECT_EQ(state.file_span, FileSpan::kHourly);
    EXPECT_EQ(state.data_directory, data.path());
    EXPECT_EQ(main_window.panel(StatusPanel::kPort), "COM12/4800x");
    // No data file yet: panel 1 goes blank rather than showing the directory.
    EXPECT_EQ(main_window.panel(StatusPanel::kPath), "");

    // The next opening shows what was stored; an emptied comment is stored empty and the
    // layout's text comes back.
    open();
    EXPECT_EQ(control<QComboBox>("cmb1")->currentText(), QStringLiteral("COM12"));
    EXPECT_EQ(control<QComboBox>("cmb2")->currentText(), QStringLiteral("4800x"));
    EXPECT_TRUE(control<QCheckBox>("Check3")->isChecked());
    EXPECT_EQ(control<QLineEdit>("Text1")->text(), QString::fromUtf8("測定 A"));
    control<QLineEdit>("Text1")->clear();
    QTest::mouseClick(control<QRadioButton>("Option1_0"), Qt::LeftButton);
    data_file = data.file("20050525.txt");
    press_close();
    EXPECT_EQ(state.comment, "");
    EXPECT_EQ(state.file_span, FileSpan::kDaily);
    EXPECT_EQ(main_window.panel(StatusPanel::kPath), data.file("20050525.txt"));

    open();
    EXPECT_EQ(control<QLineEdit>("Text1")->text(), QStringLiteral("Vartu"));
}

// A comment pasted with its line breaks is stored on one line, so every header stays one line.
TEST_F(SettingsWindowTest, PastedCommentIsStoredOnOneLine) {
    open();
    QApplication::clipboard()->setText(QStringLiteral("Lab 2\r\nroom 3\n"));
    auto* comment = control<QLineEdit>("Text1");
    comment->selectAll();
    comment->paste();
    press_close();
    EXPECT_EQ(state.comment, "Lab 2 room 3 ");
}

TEST_F(SettingsWindowTest, UntickingDateTimeTakesMillisecondsAway) {
    state.stamp_date_time = true;
    state.stamp_milliseconds = true;
    open();
    auto* date_time = control<QCheckBox>("Check1");
    auto* msec = control<QCheckBox>("Check3");
    QTest::mouseClick(date_time, Qt::LeftButton);
    EXPECT_FALSE(date_time->isChecked());
    EXPECT_FALSE(msec->isChecked());
    EXPECT_FALSE(msec->isEnabled());
    QTest::mouseClick(msec, Qt::LeftButton);  // disabled: nothing happens
    EXPECT_FALSE(msec->isChecked());

    QTest::mouseClick(date_time, Qt::LeftButton);
    EXPECT_TRUE(msec->isEnabled());
    EXPECT_FALSE(msec->isChecked());
    press_close();
    EXPECT_TRUE(state.stamp_date_time);
    EXPECT_FALSE(state.stamp_milliseconds);
}

TEST_F(SettingsWindowTest, ClosingByTheFrameStoresNothing) {
    state.stamp_date_time = true;
    open();
    type_into(control<QComboBox>("cmb1"), QStringLiteral("COM4"));
    type_into(control<QComboBox>("cmb2"), QStringLiteral("38400"));
    QTest::mouseClick(control<QCheckBox>("Check1"), Qt::LeftButton);
    control<QLineEdit>("Text1")->setText(QStringLiteral("changed"));
    QTest::mouseClick(control<QRadioButton>("Option1_1"), Qt::LeftButton);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(state.port, PortLocation{ComPort{1}});
    EXPECT_EQ(state.speed, "9600");
    EXPECT_TRUE(state.stamp_date_time);
    EXPECT_EQ(state.comment, "");
    EXPECT_EQ(state.file_span, FileSpan::kDaily);
    EXPECT_EQ(main_window.panel(StatusPanel::kPath), data.path());  // still the directory
}

QStringList listed_paths(const QListWidget* list) {
    QStringList paths;
    for (int i = 0; i < list->count(); ++i) {
        // The full path is kept in the item's user data, so the tests compare paths and don't
        // depend on the text displayed.
        paths << list->item(i)->data(Qt::UserRole).toString();
    }
    return paths;
}

// The result runs from the root down to the path itself: "/tmp/x" gives "/", "/tmp" and "/tmp/x".
// It is worked out from the text alone, so it serves for directories that don't exist as well.
QStringList ancestors_of(const std::string& path) {
    QStringList chain{QStringLiteral("/")};
    std::filesystem::path walked = "/";
    // relative_path() drops the leading "/", which is already in the chain. Walking the full path
    // would list the root twice.
    for (const auto& part : std::filesystem::path(path).relative_path()) {
        walked /= part;
        chain << QString::fromStdString(walked.string());
    }
    return chain;
}

TEST_F(SettingsWindowTest, DirectoryListOpensByDoubleClick) {
    open();
    auto* dirs = control<DirList>("Dir1");
    const QString base = QString::fromStdString(data.path());
    const QStringList subdirs{base + "/Alpha", base + "/beta", base + "/gamma"};
    EXPECT_EQ(listed_paths(dirs), ancestors_of(data.path()) + subdirs);
    EXPECT_EQ(dirs->currentItem()->data(Qt::UserRole).toString(), base);

    const int beta = static_cast<int>(listed_paths(dirs).indexOf(base + "/beta"));
    QListWidgetItem* item = dirs->item(beta);
    const QPoint at = dirs->visualItemRect(item).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dirs->path(), data.path());  // a single click only selects
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dirs->path() == data.file("beta"); }, 5000));
    EXPECT_EQ(listed_paths(dirs), ancestors_of(data.file("beta")));

    press_close();
    EXPECT_EQ(state.data_directory, data.file("beta"));
}

TEST_F(SettingsWindowTest, ChoosingADriveOpensItsRoot) {
    open();
    auto* drives = control<DriveList>("Drive1");
    auto* dirs = control<DirList>("Dir1");
    // Roots of our own, so the test does not depend on the machine's mounts; one is gone.
    drives->set_roots({"/", data.path(), data.file("unplugged")});
    drives->setCurrentIndex(1);
    EXPECT_EQ(dirs->path(), data.path());
    drives->setCurrentIndex(2);
    EXPECT_EQ(dirs->path(), data.file("unplugged"));
    EXPECT_EQ(listed_paths(dirs), ancestors_of(data.file("unplugged")));
    drives->setCurrentIndex(0);
    EXPECT_EQ(dirs->path(), "/");
    press_close();
    EXPECT_EQ(state.data_directory, "/");
}

TEST_F(SettingsWindowTest, DataDirectoryThatIsGoneStaysChosen) {
    state.data_directory = data.file("gone/deeper");
    open();
    auto* dirs = control<DirList>("Dir1");
    EXPECT_EQ(dirs->path(), data.file("gone/deeper"));
    // Its ancestors are there to pick from; the missing ones are shown greyed.
    EXPECT_EQ(listed_paths(dirs), ancestors_of(data.file("gone/deeper")));
    EXPECT_EQ(control<DriveList>("Drive1")->drive(), drive_of(data.path(), mounted_roots()));
    press_close();
    // Nothing was chosen behind the user's back: the next record reports the missing directory.
    EXPECT_EQ(state.data_directory, data.file("gone/deeper"));
}

// Two USB adapters, one known by id, and the console's UART, which is never offered.
class SettingsWindowDevices : public SettingsWindowTest {
  protected:
    // The base class is built first, so the device tree exists by now. The nodes are added before
    // any open(), so the first list already has them. ttyUSB0 has a by-id link to be named by,
    // while ttyACM0 has none, which gives the tests both kinds of device.
    SettingsWindowDevices() {
        devices.add_node("ttyUSB0");
        devices.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", "ttyUSB0");
        devices.add_node("ttyACM0");
        devices.add_uart("ttyS0", "4");
        devices.set_console("tty0 ttyS0");
    }

    std::string alias(int n) const { return config.file("sorvanta/ports/com" + std::to_string(n)); }
    // read_symlink() gives the text of the link without following it further. That tells an alias
    // to a by-id link from an alias to the device node behind it. It throws when there is no such
    // link.
    std::string link_of(int n) const { return std::filesystem::read_symlink(alias(n)).string(); }
    bool alias_exists(int n) const {
        // symlink_status() looks at the link itself. Plain exists() would follow it and report an
        // alias as absent whenever its device was gone.
        return std::filesystem::exists(std::filesystem::symlink_status(alias(n)));
    }

    void choose(const QString& text) {
        auto* box = control<QComboBox>("cmb1");
        const int index = box->findText(text);
        // A failed assertion returns from this helper only, and the calling test goes on with the
        // entry unchanged.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    }

    const QString adapter = QStringLiteral("FTDI FT232R USB UART A10KZ3 (ttyUSB0)");
    // Member initialisers run before the constructor's body, so by_id() is asked for this path
    // before the link is added there.
    const std::string adapter_link = devices.by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0");
};

TEST_F(SettingsWindowDevices, AdaptersFollowTheFixedChoicesAndGetANumberThatStays) {
    open();
    EXPECT_EQ(items_of(control<QComboBox>("cmb1")),
              (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", adapter,
                           QString::fromStdString(test::FakeDevices::shown("ttyACM0"))}));
    EXPECT_EQ(control<QComboBox>("cmb1")->currentText(), QStringLiteral("COM1"));
    // The names are wider than the box: the list that drops down is not.
    EXPECT_GT(control<QComboBox>("cmb1")->view()->minimumWidth(),
              control<QComboBox>("cmb1")->width());

    choose(adapter);
    press_close();
    EXPECT_EQ(state.port, PortLocation{ComPort{6}});
    EXPECT_EQ(main_window.panel(StatusPanel::kPort), "COM6/9600");
    EXPECT_EQ(link_of(6), adapter_link);  // the by-id link: the number follows the adapter

    // The next time the adapter shows its number, and choosing it again keeps that number.
    open();
    EXPECT_EQ(control<QComboBox>("cmb1")->currentText(), QStringLiteral("COM6"));
    EXPECT_EQ(control<QComboBox>("cmb1")->itemText(5), QStringLiteral("COM6: ") + adapter);
    choose(QStringLiteral("COM6: ") + adapter);
    press_close();
    EXPECT_EQ(state.port, PortLocation{ComPort{6}});
    EXPECT_FALSE(alias_exists(7));

    // Another device takes the next free number.
    open();
    choose(QString::fromStdString(test::FakeDevices::shown("ttyACM0")));
    press_close();
    EXPECT_EQ(state.port, PortLocation{ComPort{7}});
    EXPECT_EQ(link_of(7), devices.dev("ttyACM0"));
    EXPECT_EQ(main_window.panel(StatusPanel::kPort), "COM7/9600");
}

TEST_F(SettingsWindowDevices, AnEditedDeviceEntryIsReadAsTyped) {
    const std::string device = test::FakeDevices::shown("ttyACM0");
    struct Case {
        std::string typed;  // after choosing the ACM device
        std::int16_t port;
    } cases[] = {
        {"COM4", 4},
        {device + "x", 1},  // no trailing digits: the port stays
        {device + "1", 1},  // digits, but not the device: read as COM1
    };
    for (const Case& c : cases) {
        state.port = ComPort{1};
        open();
        choose(QString::fromStdString(device));
        type_into(control<QComboBox>("cmb1"), QString::fromStdString(c.typed));
        press_close();
        EXPECT_EQ(state.port, PortLocation{ComPort{c.port}}) << c.typed;
        EXPECT_FALSE(alias_exists(6)) << c.typed;
    }
}

TEST_F(SettingsWindowDevices, NoNumberToBeHadLeavesThePortAndSaysWhy) {
    test::write_file(config.file("sorvanta"), "a file where the ports directory would go");
    state.port = ComPort{3};
    open();
    choose(QString::fromStdString(test::FakeDevices::shown("ttyACM0")));
    press_close();
    EXPECT_EQ(state.port, PortLocation{ComPort{3}});
    EXPECT_EQ(main_window.panel(StatusPanel::kPort), "COM3/9600");
    EXPECT_EQ(main_window.messages,
              std::vector<std::string>{"Unable to give " + test::FakeDevices::shown("ttyACM0") +
                                       " a COM number.  20"});
}

// A root holds a path only at a whole directory name. "/media/usb22/x" begins with the characters
// of "/media/usb2", but a "2" follows and not a "/", so only "/" is left. A path equal to a root
// belongs to it, and the longest match wins: "/" comes first in the list and would otherwise take
// every path.
TEST(DriveRoots, LongestRootHoldingThePath) {
    const std::vector<std::string> roots{"/", "/media/usb", "/media/usb2", "/home"};
    EXPECT_EQ(drive_of("/media/usb/data", roots), "/media/usb");
    EXPECT_EQ(drive_of("/media/usb2", roots), "/media/usb2");
    EXPECT_EQ(drive_of("/media/usb22/x", roots), "/");
    EXPECT_EQ(drive_of("/home", roots), "/home");
    EXPECT_EQ(drive_of("/tmp", roots), "/");
    // An empty path matches no root and falls back to "/".
    EXPECT_EQ(drive_of("", roots), "/");
}

}  // namespace
}  // namespace sorvanta
