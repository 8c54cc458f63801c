// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/icon.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace sorvanta {

namespace {
constexpr int kIconSide = 32;
}  // namespace

QImage trace_image(int side, const QColor& ink, const QColor& background) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(background);

    QPainter painter(&image);
    // Drawn on the 32 x 32 grid and scaled. Every edge lies on a grid line, so at 32 and its
    // multiples each pixel is ink or background; smaller sizes are smoothed.
    painter.setRenderHint(QPainter::Antialiasing, side % kIconSide != 0);
    painter.scale(static_cast<qreal>(side) / kIconSide, static_cast<qreal>(side) / kIconSide);

    // Axes: a vertical one near the left edge crossing a horizontal one near the bottom, both
    // running past the crossing as on a plotter's chart.
    painter.fillRect(QRectF(7, 3, 1, 26), ink);
    painter.fillRect(QRectF(3, 24, 27, 1), ink);

    // The trace: two periods of a square wave starting on the axis.
    const QPolygon wave{QPoint(7, 20),  QPoint(11, 20), QPoint(11, 8), QPoint(16, 8),
                        QPoint(16, 20), QPoint(21, 20), QPoint(21, 8), QPoint(26, 8),
                        QPoint(26, 20), QPoint(28, 20)};
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolyline(wave);
    return image;
}

QPixmap trace_pixmap(const QColor& ink, const QColor& background) {
    return QPixmap::fromImage(trace_image(kIconSide, ink, background));
}

QIcon main_window_icon() {
    return QIcon(trace_pixmap(main_icon_ink(), main_icon_background()));
}

QIcon settings_window_icon() {
    return QIcon(trace_pixmap(QColor(0, 255, 0), QColor(255, 0, 0)));
}

QColor main_icon_ink() {
    return {255, 255, 0};
}

QColor main_icon_background() {
    return {16, 16, 16};
}

}  // namespace sorvanta
