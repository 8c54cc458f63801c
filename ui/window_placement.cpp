// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_placement.h"

#include <algorithm>
#include <array>

namespace sorvanta {

namespace {
// `at` moved along one axis so a length `length` from it stays within [low, high] where it can.
int within(int at, int length, int low, int high) {
    // Edges are inclusive, so a length starting at `at` ends at at + length - 1: with low 0, high
    // 99 and length 30, an `at` of 90 becomes 70. The outer max wins when the length exceeds the
    // range, which then starts at `low` and overruns `high`.
    return std::max(low, std::min(at, high - length + 1));
}
}  // namespace

QRect beside_main_window(const QRect& main, const QSize& size, const QRect& screen) {
    const int w = size.width();
    const int h = size.height();
    // Each side's room, and where the window stands there.
    struct Side {
        QRect room;
        QPoint at;
    };
    const int top = within(main.top(), h, screen.top(), screen.bottom());
    const int left = within(main.left(), w, screen.left(), screen.right());
    // The order is the order of preference, and the indexes are matched again below. A main window
    // touching the screen's edge leaves a room of zero or negative width or height there, which
    // fails the fit test.
    const std::array<Side, 4> sides{{
        {QRect(QPoint(main.right() + 1, screen.top()), screen.bottomRight()),
         QPoint(main.right() + 1, top)},
        {QRect(QPoint(screen.left(), main.bottom() + 1), screen.bottomRight()),
         QPoint(left, main.bottom() + 1)},
        {QRect(screen.topLeft(), QPoint(main.left() - 1, screen.bottom())),
         QPoint(main.left() - w, top)},
        {QRect(screen.topLeft(), QPoint(screen.right(), main.top() - 1)),
         QPoint(left, main.top() - h)},
    }};
    for (const Side& side : sides) {
        if (side.room.width() >= w && side.room.height() >= h) {
            return QRect(side.at, size);
        }
    }
    // Measures how much of the window would fit, not the whole room. Widened before multiplying so
    // large sizes can't overflow int.
    const auto area = [&](const Side& side) {
        return static_cast<long long>(std::max(std::min(side.room.width(), w), 0)) *
               std::max(std::min(side.room.height(), h), 0);
    };
    // On equal areas max_element gives the first, so the earlier side wins.
    const Side& most =
        *std::max_element(sides.begin(), sides.end(),
                          [&](const Side& a, const Side& b) { return area(a) < area(b); });
    // At least one pixel each way, as even the best room may be empty.
    const QSize fitted(std::max(std::min(w, most.room.width()), 1),
                       std::max(std::min(h, most.room.height()), 1));
    // Against the main window on that side, within the room along it.
    if (&most == &sides[0]) {
        return QRect(QPoint(main.right() + 1,
                            within(main.top(), fitted.height(), screen.top(), screen.bottom())),
                     fitted);
    }
    if (&most == &sides[1]) {
        return QRect(QPoint(within(main.left(), fitted.width(), screen.left(), screen.right()),
                            main.bottom() + 1),
                     fitted);
    }
    if (&most == &sides[2]) {
        // Placed anew from the fitted width, since `at` assumed the full one: with main.left()
        // 300, screen left 0 and w 400, the width becomes 300 and the left edge 0, not -100.
        return QRect(QPoint(main.left() - fitted.width(),
                            within(main.top(), fitted.height(), screen.top(), screen.bottom())),
                     fitted);
    }
    return QRect(QPoint(within(main.left(), fitted.width(), screen.left(), screen.right()),
                        main.top() - fitted.height()),
                 fitted);
}

}  // namespace sorvanta
