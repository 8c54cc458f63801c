// SPDX-License-Identifier: GPL-3.0-or-later
// Windows the main window opens stand beside it, never over its records.
#include <gtest/gtest.h>

#include <QRect>

#include <string>

#include "tests/support/case_name.h"
#include "tests/ui/widget_lookup.h"
#include "ui/window_placement.h"

namespace sorvanta {
namespace {

// Checks where beside_main_window puts a new window, given the main window's rectangle, the wanted
// size and the screen. One parameterized test runs over a table of cases, and each case carries
// its inputs together with the exact rectangle expected. The cases cover a place to the right, one
// below and one to the left, with the window shifted or made smaller where the screen is too
// tight.
struct PlacementCase {
    std::string name;
    // The rectangles in the table are written as x, y, width, height, so the last two numbers are
    // a size and not a corner.
    QRect main;
    QSize size;
    QRect screen;
    QRect placed;
};

// gtest finds this through the namespace of PlacementCase, so it has to stay in the same one.
// Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, BesideTheMainWindowNeverOverIt) {
    const PlacementCase& c = GetParam();
    const QRect placed = beside_main_window(c.main, c.size, c.screen);
    EXPECT_EQ(placed, c.placed);
    // Touching edges pass: a main window at x 0 and 530 wide covers columns 0 to 529, so a window
    // starting at 530 does not intersect it.
    EXPECT_FALSE(placed.intersects(c.main));
}

// In the second case the right side fits, as 630 + 760 is 1390 of 1400, but 500 + 500 would pass
// the bottom at 900, so y becomes 400. In the small-screen case 600 - 370 leaves a height of 230.
INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         testing::Values(PlacementCase{"RightWhereTheScreenHasRoom",
                                                       {0, 0, 530, 370},
                                                       {760, 500},
                                                       {0, 0, 1400, 900},
                                                       {530, 0, 760, 500}},
                                         PlacementCase{"RightAndUpWhenItWouldRunOffTheBottom",
                                                       {100, 500, 530, 370},
                                                       {760, 500},
                                                       {0, 0, 1400, 900},
                                                       {630, 400, 760, 500}},
                                         PlacementCase{"BelowWhenTheRightHasNoRoom",
                                                       {300, 0, 530, 370},
                                                       {760, 500},
                                                       {0, 0, 1280, 900},
                                                       {300, 370, 760, 500}},
                                         PlacementCase{"BelowAndLeftToStayOnTheScreen",
                                                       {600, 0, 530, 370},
                                                       {760, 500},
                                                       {0, 0, 1280, 900},
                                                       {520, 370, 760, 500}},
                                         PlacementCase{"LeftWhenNeitherRightNorBelowHasRoom",
                                                       {800, 300, 530, 370},
                                                       {760, 500},
                                                       {0, 0, 1400, 900},
                                                       {40, 300, 760, 500}},
                                         PlacementCase{"SmallerBelowOnASmallScreen",
                                                       {0, 0, 530, 370},
                                                       {760, 500},
                                                       {0, 0, 800, 600},
                                                       {0, 370, 760, 230}},
                                         PlacementCase{"OnASecondScreen",
                                                       {1920, 0, 530, 370},
                                                       {760, 500},
                                                       {1920, 0, 1920, 1080},
                                                       {2450, 0, 760, 500}}),
                         test::case_name<PlacementCase>);

}  // namespace
}  // namespace sorvanta
