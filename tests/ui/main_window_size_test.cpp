// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "tests/support/manual_ticker.h"
#include "tests/ui/widget_lookup.h"
#include "ui/main_window.h"
#include "ui/twips.h"

namespace sorvanta {
namespace {

using test::find_control;

// The main window may grow but never shrinks below its layout, so no button is ever hidden or
// cut by the status bar.
TEST(MainWindowSize, NeverSmallerThanItsLayout) {
    test::ManualTicker ticker;
    MainWindow window(ticker);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The layout is given in twips and converted by px(). The same size has to be both the minimum
    // and the size at first show, so the window opens as small as it can get.
    const QSize layout(px(7890), px(5025));
    EXPECT_EQ(window.minimumSize(), layout);
    EXPECT_EQ(window.size(), layout);

    // Each button's corner is mapped into window coordinates first, since its own geometry is
    // relative to its parent and could not be compared with the window's rect or the status bar's
    // top.
    const auto buttons_whole = [&] {
        const int status_top = window.statusBar()->geometry().top();
        for (const char* name : {"Command1", "Command4", "Command2", "Command3"}) {
            auto* button = find_control<QPushButton>(window, name);
            const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisible()) << name;
            EXPECT_TRUE(window.rect().contains(at)) << name;
            EXPECT_LE(at.bottom(), status_top) << name;
        }
    };

    // Width and height are held to the minimum independently: asked for 50 pixels too narrow and
    // 40 taller, the window takes the layout's width and keeps the extra 40.
    struct Case {
        const char* what;
        QSize asked;
        QSize got;
    } cases[] = {
        {"narrower and lower", QSize(200, 100), layout},
        {"narrower only", QSize(px(7890) - 50, px(5025) + 40), QSize(px(7890), px(5025) + 40)},
        {"lower only", QSize(px(7890) + 60, px(5025) - 30), QSize(px(7890) + 60, px(5025))},
        {"larger", QSize(900, 700), QSize(900, 700)},
    };
    for (const Case& c : cases) {
        // QWidget::resize() applies the minimum size at once, so the size can be compared without
        // waiting for an event.
        window.resize(c.asked);
        EXPECT_EQ(window.size(), c.got) << c.what;
        buttons_whole();
    }
}

}  // namespace
}  // namespace sorvanta
