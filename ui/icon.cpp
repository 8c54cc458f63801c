#include "ui/icon.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace sorvanta {

namespace {
constexpr int kIconSide = 32;
}  // namespace

QPixmap trace_pixmap(const QColor& ink, const QColor& background) {
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(background);

    QPainter painter(&pixmap);
    // Axes: a vertical one near the left edge crossing a horizontal one near the bottom, both
    // running past the crossing as on a plotter's chart.
    painter.setPen(QPen(ink, 1));
    painter.drawLine(7, 3, 7, 28);
    painter.drawLine(3, 24, 29, 24);

    // The trace: two periods of a square wave starting on the axis.
    const QPolygon wave{QPoint(7, 20),  QPoint(11, 20), QPoint(11, 8), QPoint(16, 8),
                        QPoint(16, 20), QPoint(21, 20), QPoint(21, 8), QPoint(26, 8),
                        QPoint(26, 20), QPoint(28, 20)};
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPolyline(wave);
    return pixmap;
}

QIcon main_window_icon() {
    return QIcon(trace_pixmap(QColor(255, 255, 0), QColor(16, 16, 16)));
}

QIcon settings_window_icon() {
    return QIcon(trace_pixmap(QColor(0, 255, 0), QColor(255, 0, 0)));
}

}  // namespace sorvanta
