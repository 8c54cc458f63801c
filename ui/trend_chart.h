// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QStaticText>
#include <QString>

#include <span>
#include <vector>

#include "trend/trend_history.h"
#include "trend/trend_time.h"
#include "trend/trend_view.h"

class QLineSeries;
class QValueAxis;

namespace sorvanta {

// The trend's plot: one line of values against the time of day, its time axis labelled at
// round moments, its value axis titled with the unit. It draws what it is given and turns the
// wheel, drags and double-clicks on it into signals in pixels of its plot area.
//
// The chart's own time axis is hidden and its ticks drawn here: a chart axis whose range moves
// lays out every label as a text document at each picture, which cost more than all the rest
// of a following trend's drawing.
class TrendChart : public QChartView {
    Q_OBJECT

  public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Replaces the picture: the points (at most two a pixel column), the line broken where a
    // gap in them is long beside their usual spacing (line_breaks), the span of the time axis
    // with its ticks, the value axis's scale and the unit.
    void show_picture(std::span<const TrendPoint> points, TimeSpan span,
                      const std::vector<TimeTick>& ticks, ValueScale values, const QString& unit);

    // The columns the points are reduced to: one for every two pixels of the plot area, so the
    // line has at most one point a pixel. The chart's cost grows with its points; a column's
    // lowest and highest value stand at their own moments all the same.
    static constexpr int kPixelsPerColumn = 2;
    [[nodiscard]] int columns() const;
    [[nodiscard]] qsizetype point_count() const;
    // The pieces the line is drawn in: one more than the gaps that break it.
    [[nodiscard]] int line_pieces() const { return pieces_; }
    // The line breaks at no more gaps than this; past them it goes on unbroken.
    static constexpr int kMostPieces = 64;

  signals:
    // The wheel turned `angle_delta` (120 a notch) over `x` of a plot area `width` across.
    void wheel_turned(double x, double width, int angle_delta);
    // A drag with the left button moved `dx` pixels of a plot area `width` across.
    void dragged(double dx, double width);
    void double_clicked();

  protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void set_ticks(const std::vector<TimeTick>& ticks);
    // The series of the `index`-th piece of the line, made when first needed.
    QLineSeries* piece(std::size_t index);

    std::vector<QLineSeries*> series_;  // the pieces' series, the first made with the chart
    int pieces_ = 1;
    QValueAxis* time_axis_;
    QValueAxis* value_axis_;
    QList<QPointF> points_;
    QPen pen_;
    std::vector<TimeTick> ticks_;
    std::vector<QStaticText> tick_labels_;
    TimeSpan span_{0, 0};
    ValueScale scale_;
    QString unit_;
    bool dragging_ = false;
    double drag_x_ = 0;
};

}  // namespace sorvanta
