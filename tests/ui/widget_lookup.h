// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTest>

#include <ostream>

#include "tests/support/manual_ticker.h"
#include "ui/screen_pace.h"

namespace sorvanta::test {

// The control called name under parent; the test fails when there is none.
template <typename Widget>
Widget* find_control(const QObject& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// Lets a few frames of the screen pass, so that the window shows what was last set: the window
// shows changes at the screen's pace, not at once.
inline void until_quiet() {
    QTest::qWait(static_cast<int>(3 * ScreenPace::kFrame.count()));
}
// The same for a window on a ticker the test moves on: the frames pass at once.
inline void until_quiet(ManualTicker& ticker) {
    ticker.advance(3 * ScreenPace::kFrame);
}

}  // namespace sorvanta::test

// Readable failure messages for geometry.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}
