// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <string>
#include <vector>

#include "tests/support/fake_devices.h"
#include "tests/support/manual_ticker.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui/status_panels.h"

namespace sorvanta {
namespace {

// How a caption sits in its control at the fonts present: the room the style gives the text
// (beside a check box's or an option button's indicator, inside a button's bevel, under a
// frame's edge) and the text's own extent.
struct CaptionFit {
    QString name;
    QString caption;
    int text_width = 0;
    int text_height = 0;
    int room_width = 0;
    int room_height = 0;
};

CaptionFit fit_of(QWidget* widget) {
    CaptionFit fit{widget->objectName(), {}, 0, 0, 0, 0};
    QStyle* style = widget->style();
    QRect room;
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = fit.caption = check->text();
        room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    } else if (auto* option_button = qobject_cast<QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(option_button);
        option.text = fit.caption = option_button->text();
        room = style->subElementRect(QStyle::SE_RadioButtonContents, &option, option_button);
    } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = fit.caption = push->text();
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = fit.caption = frame->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        // The title's room runs from where the style puts it to the frame's right edge.
        room = QRect(label.topLeft(), QPoint(frame->rect().right(), label.bottom()));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        fit.caption = label->text();
        room = label->contentsRect();
    }
    const QFontMetrics metrics(widget->font());
    fit.text_width = metrics.horizontalAdvance(fit.caption);
    fit.text_height = metrics.height();
    fit.room_width = room.width();
    fit.room_height = room.height();
    return fit;
}

// Every control with a caption under window, the status bar's panels aside (they show paths
// and times, not captions).
std::vector<CaptionFit> captions_of(QWidget& window) {
    std::vector<CaptionFit> fits;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool captioned = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                               qobject_cast<QGroupBox*>(widget) != nullptr ||
                               qobject_cast<QLabel*>(widget) != nullptr;
        if (!captioned || qobject_cast<StatusPanels*>(widget->parentWidget()) != nullptr) {
            continue;
        }
        CaptionFit fit = fit_of(widget);
        if (!fit.caption.isEmpty()) {
            fits.push_back(fit);
        }
    }
    return fits;
}

void expect_whole(const std::vector<CaptionFit>& fits) {
    ASSERT_FALSE(fits.empty());
    for (const CaptionFit& fit : fits) {
        const std::string what = fit.name.toStdString() + " \"" + fit.caption.toStdString() + "\"";
        EXPECT_LE(fit.text_width, fit.room_width) << what;
        EXPECT_LE(fit.text_height, fit.room_height) << what;
    }
}

TEST(Captions, WholeInTheMainWindow) {
    test::ManualTicker ticker;
    MainWindow window(ticker);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::vector<CaptionFit> fits = captions_of(window);
    EXPECT_EQ(fits.size(), 9u);  // two labels, seven buttons (Trend and Monitor among them)
    expect_whole(fits);
}

TEST(Captions, WholeInTheSettingsWindow) {
    Settings state;
    test::FakeDevices devices;
    test::ManualTicker ticker;
    SettingsWindow window(state, ticker, nullptr, devices.root());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::vector<CaptionFit> fits = captions_of(window);
    // Six frames, two boxes, two options, nine labels (four of the line format, four of the
    // instrument), a button.
    EXPECT_EQ(fits.size(), 20u);
    expect_whole(fits);
}

}  // namespace
}  // namespace sorvanta
