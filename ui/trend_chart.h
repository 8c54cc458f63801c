// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QString>

#include <span>
#include <vector>

#include "acquisition/trend_history.h"
#include "acquisition/trend_time.h"
#include "acquisition/trend_view.h"

class QCategoryAxis;
class QLineSeries;
class QValueAxis;

namespace sorvanta {

// The trend's plot: one line of values against the time of day, its time axis labelled at
// round moments, its value axis titled with the unit. It draws what it is given and turns the
// wheel, drags and double-clicks on it into signals in pixels of its plot area.
class TrendChart : public QChartView {
    Q_OBJECT

  public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Replaces the picture: the points (at most two a pixel column), the span of the time axis
    // with its ticks, the value axis's range and the unit.
    void show_picture(std::span<const TrendPoint> points, TimeSpan span,
                      const std::vector<TimeTick>& ticks, ValueRange values, const QString& unit);

    // The plot area's width in pixels: the columns the points are reduced to.
    [[nodiscard]] int columns() const;
    [[nodiscard]] qsizetype point_count() const;

  signals:
    // The wheel turned `angle_delta` (120 a notch) over `x` of a plot area `width` across.
    void wheel_turned(double x, double width, int angle_delta);
    // A drag with the left button moved `dx` pixels of a plot area `width` across.
    void dragged(double dx, double width);
    void double_clicked();

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void set_ticks(const std::vector<TimeTick>& ticks);

    QLineSeries* series_;
    QCategoryAxis* time_axis_;
    QValueAxis* value_axis_;
    QList<QPointF> points_;
    std::vector<TimeTick> ticks_;
    QString unit_;
    bool dragging_ = false;
    double drag_x_ = 0;
};

}  // namespace sorvanta
