// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/fake_devices.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/main_window_stand_in.h"
#include "tests/ui/widget_lookup.h"
#include "ui/settings_window.h"
#include "ui/twips.h"

namespace sorvanta {
namespace {

using test::find_control;

// Long enough for a change to be seen and shown, with room to spare on a busy machine: the
// list follows the devices within this, the watch's settling moved on by hand.
constexpr int kWithin = 2000;  // ms

QString shown(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The Settings window open over a device tree of its own, which changes while it is open.
class PortList : public testing::Test {
  protected:
    PortList() {
        devices.add_node("ttyACM0");
        devices.set_console("tty0");
        state.data_directory = data.path();
    }
    ~PortList() override { delete window.data(); }

    void open() {
        window = new SettingsWindow(state, ticker, nullptr, devices.root(),
                                    test::FakeDevices::device_test());
        window->setAttribute(Qt::WA_DeleteOnClose);
        main_window.take_failures_of(*window);
        QObject::connect(window, &SettingsWindow::settings_closed,
                         [this](const Settings& closed) { state = closed; });
        window->show();
        box = find_control<QComboBox>(*window, "cmb1");
    }

    // Waits for `done`, the change the kernel tells of taken as it comes, and the watch's
    // settling after it at once.
    bool soon(const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [&] {
                (void)ticker.advance_to_next();
                return done();
            },
            kWithin);
    }

    [[nodiscard]] QStringList items() const {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    }
    [[nodiscard]] bool listed(const QString& entry) const { return items().contains(entry); }
    [[nodiscard]] QStringList fixed_and(const QStringList& devices_listed) const {
        return QStringList{"COM1", "COM2", "COM3", "COM4", "COM5"} + devices_listed;
    }

    void press_close() {
        QTest::mouseClick(find_control<QPushButton>(*window, "Command1"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const QString acm = shown(test::FakeDevices::shown("ttyACM0"));
    const QString adapter = QStringLiteral("FTDI FT232R USB UART A10KZ3 (ttyUSB0)");
    const std::string adapter_link = "usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0";

    test::TempDir data;
    test::FakeDevices devices;
    test::TempDir config;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    Settings state;
    test::MainWindowStandIn main_window;
    test::ManualTicker ticker;
    QPointer<SettingsWindow> window;
    QComboBox* box = nullptr;
};

// The user is halfway through typing an entry while an adapter is plugged in and another
// device goes: the list follows, the entry stays as typed, cursor and selection included.
TEST_F(PortList, DevicesComeAndGoAroundTheEntryBeingEdited) {
    open();
    ASSERT_EQ(items(), fixed_and({acm}));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    box->setFocus();
    box->lineEdit()->setText(QStringLiteral("COM1"));
    box->lineEdit()->setSelection(4, -2);  // "M1" selected, the cursor after "CO"

    // No dev/serial at all until now: the by-id directory appears with the first adapter.
    ASSERT_FALSE(std::filesystem::exists(devices.root() + "/dev/serial"));
    devices.add_node("ttyUSB0");
    devices.add_by_id(adapter_link, "ttyUSB0");
    EXPECT_TRUE(soon([&] {
        return items() == fixed_and({adapter, acm});
    })) << items().join(", ").toStdString();
    EXPECT_EQ(box->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 2);
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("M1"));

    devices.remove_node("ttyACM0");
    EXPECT_TRUE(soon([&] { return items() == fixed_and({adapter}); }))
        << items().join(", ").toStdString();
    EXPECT_EQ(box->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("M1"));

    // Pulled: udev takes the link and, with the last adapter, its directories away.
    devices.remove_by_id(adapter_link);
    devices.remove_node("ttyUSB0");
    std::filesystem::remove_all(devices.root() + "/dev/serial");
    EXPECT_TRUE(soon([&] { return items() == fixed_and({}); })) << items().join(", ").toStdString();

    // Plugged in again: the directories made afresh are watched afresh.
    devices.add_node("ttyUSB0");
    devices.add_by_id(adapter_link, "ttyUSB0");
    EXPECT_TRUE(soon([&] { return items() == fixed_and({adapter}); }))
        << items().join(", ").toStdString();
    EXPECT_EQ(box->currentText(), QStringLiteral("COM1"));
}

// A device chosen from the list stays chosen while the list changes around it, even when it is
// pulled meanwhile; at Close it gets its number as if nothing had changed.
TEST_F(PortList, TheChosenDeviceStaysChosen) {
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    box->setFocus();
    box->setCurrentIndex(box->findText(acm));
    ASSERT_EQ(box->currentText(), acm);
    box->lineEdit()->setCursorPosition(3);  // the user's cursor stays where it is, too

    // The adapter sorts before the chosen device, so the chosen item moves down one.
    devices.add_node("ttyUSB0");
    devices.add_by_id(adapter_link, "ttyUSB0");
    ASSERT_TRUE(soon([&] { return listed(adapter); }));
    EXPECT_EQ(box->currentText(), acm);
    EXPECT_EQ(box->itemText(box->currentIndex()), acm);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 3);

    // The item before the chosen one goes and comes back remade: the chosen one moves up and
    // down again.
    devices.remove_node("ttyACM0");
    devices.add_node("ttyACM1");
    const QString second = shown(test::FakeDevices::shown("ttyACM1"));
    ASSERT_TRUE(soon([&] { return listed(second); }));
    EXPECT_EQ(items(), fixed_and({adapter, acm, second}));
    EXPECT_EQ(box->currentText(), acm);
    EXPECT_EQ(box->itemText(box->currentIndex()), acm);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 3);

    press_close();
    EXPECT_EQ(state.port, PortLocation{ComPort{6}});
    EXPECT_EQ(std::filesystem::read_symlink(config.file("sorvanta/ports/com6")).string(),
              devices.dev("ttyACM0"));
}

// Chosen, then edited: the entry is the user's text, and the device's item goes with the device
// without taking the text along.
TEST_F(PortList, AnEditedEntryStaysWhenItsDeviceGoes) {
    open();
    box->setCurrentIndex(box->findText(acm));
    box->lineEdit()->end(false);
    QTest::keyClicks(box->lineEdit(), QStringLiteral(" 3"));
    const QString typed = acm + QStringLiteral(" 3");
    ASSERT_EQ(box->currentText(), typed);

    devices.remove_node("ttyACM0");
    EXPECT_TRUE(soon([&] { return items() == fixed_and({}); }));
    EXPECT_EQ(box->currentText(), typed);
    EXPECT_EQ(box->lineEdit()->cursorPosition(), typed.size());

    press_close();
    EXPECT_EQ(state.port,
              PortLocation{ComPort{3}});  // read by its trailing digits, as any typed entry
}

// A name with control characters in it (a line feed that made a second row reading like another
// COM entry) is one row, each control character shown as U+FFFD; the message names it alike.
TEST_F(PortList, ANameWithALineBreakIsOneRow) {
    devices.add_node("ttyUSB0");
    devices.add_by_id("usb-Maker\nCOM7\t-if00-port0", "ttyUSB0");
    // No COM number to be had: the ports directory cannot be made.
    test::write_file(config.file("sorvanta"), "a file where the ports directory would go");
    open();
    const QString one_row = QString::fromUtf8(
        "Maker\xEF\xBF\xBD"
        "COM7\xEF\xBF\xBD (ttyUSB0)");
    EXPECT_EQ(items(), fixed_and({one_row, acm}));
    for (const QString& item : items()) {
        EXPECT_FALSE(item.contains(QLatin1Char('\n')) || item.contains(QLatin1Char('\t')))
            << item.toStdString();
    }

    box->setCurrentIndex(box->findText(one_row));
    press_close();
    ASSERT_EQ(main_window.messages.size(), 1u);
    EXPECT_EQ(main_window.messages[0],
              "Unable to give " + one_row.toStdString() + " a COM number.  20");
}

// The list that drops down shows the longest name whole; the box keeps its place and size.
TEST_F(PortList, TheDropDownIsAsWideAsTheLongestName) {
    open();
    const QRect layout = twips_rect(480, 360, 975, 300);
    ASSERT_EQ(box->geometry(), layout);
    const QFontMetrics metrics(box->view()->font());

    // A longer name comes while the window is open.
    const std::string link =
        "usb-Very_Long_Vendor_Name_Industrial_Serial_Converter_0123456789-if00";
    devices.add_node("ttyUSB0");
    devices.add_by_id(link, "ttyUSB0");
    const QString longest =
        QStringLiteral("Very Long Vendor Name Industrial Serial Converter 0123456789 (ttyUSB0)");
    ASSERT_TRUE(soon([&] { return listed(longest); }));

    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, kWithin));
    EXPECT_GE(box->view()->width(), metrics.horizontalAdvance(longest));
    EXPECT_GE(box->view()->viewport()->width(), metrics.horizontalAdvance(longest));
    box->hidePopup();
    EXPECT_EQ(box->geometry(), layout);
}

}  // namespace
}  // namespace sorvanta
