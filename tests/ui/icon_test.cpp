// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>

#include "ui/icon.h"

namespace sorvanta {
namespace {

// Points of the drawing: the background in a corner, the trace's high level, the axes.
struct Probe {
    int x, y;
    bool ink;
};
constexpr Probe kProbes[] = {
    {0, 0, false}, {31, 31, false}, {13, 8, true}, {18, 20, true}, {7, 27, true}, {28, 24, true},
};

void expect_drawing(const QIcon& icon, QColor ink, QColor background) {
    const QImage image = icon.pixmap(32, 32).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    for (const Probe& p : kProbes) {
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.ink ? ink : background) << p.x << "," << p.y;
    }
}

TEST(Icons, SquareWaveOnCrossedAxes) {
    expect_drawing(main_window_icon(), QColor(255, 255, 0), QColor(16, 16, 16));
    expect_drawing(settings_window_icon(), QColor(0, 255, 0), QColor(255, 0, 0));
}

// The desktop's icon files are the same drawing at other sizes: pixel for pixel the 32 x 32
// one at its multiples, smoothed at the smaller ones.
TEST(Icons, SameDrawingAtTheDesktopsSizes) {
    const QImage window =
        main_window_icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int side : {64, 128, 256}) {
        const QImage large = trace_image(side, main_icon_ink(), main_icon_background());
        ASSERT_EQ(large.size(), QSize(side, side));
        EXPECT_EQ(large, window.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation))
            << side;
    }
    for (int side : {16, 22, 24, 48}) {
        const QImage small = trace_image(side, main_icon_ink(), main_icon_background());
        ASSERT_EQ(small.size(), QSize(side, side));
        EXPECT_EQ(small.pixelColor(0, 0), main_icon_background()) << side;
        // The pixel at the axes' crossing is mostly ink, however thin the axes come out.
        const QColor crossing = small.pixelColor(side * 15 / 64, side * 49 / 64);
        const double ink_share =
            static_cast<double>(crossing.green() - main_icon_background().green()) /
            (main_icon_ink().green() - main_icon_background().green());
        EXPECT_GT(ink_share, 0.5) << side;
    }
}

}  // namespace
}  // namespace sorvanta
