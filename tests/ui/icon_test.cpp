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

}  // namespace
}  // namespace sorvanta
