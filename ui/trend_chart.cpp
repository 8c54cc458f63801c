// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trend_chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>

namespace sorvanta {

TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent),
      series_(new QLineSeries),
      time_axis_(new QCategoryAxis),
      value_axis_(new QValueAxis) {
    auto* chart = new QChart;
    // The picture is replaced up to ten times a second: animations would only cost time.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->addSeries(series_);
    time_axis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A tick may stand at midnight, and a category must end after the axis's start.
    time_axis_->setStartValue(-1);
    chart->addAxis(time_axis_, Qt::AlignBottom);
    chart->addAxis(value_axis_, Qt::AlignLeft);
    series_->attachAxis(time_axis_);
    series_->attachAxis(value_axis_);
    // As few digits as the value needs: "430", "320.6".
    value_axis_->setLabelFormat(QStringLiteral("%.6g"));
    setChart(chart);
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
}

void TrendChart::show_picture(std::span<const TrendPoint> points, TimeSpan span,
                              const std::vector<TimeTick>& ticks, ValueRange values,
                              const QString& unit) {
    points_.resize(static_cast<qsizetype>(points.size()));
    std::transform(points.begin(), points.end(), points_.begin(),
                   [](const TrendPoint& point) { return QPointF(point.time, point.value); });
    series_->replace(points_);
    time_axis_->setRange(span.from, span.to);
    set_ticks(ticks);
    value_axis_->setRange(values.low, values.high);
    if (unit != unit_) {
        unit_ = unit;
        value_axis_->setTitleText(unit);
    }
}

void TrendChart::set_ticks(const std::vector<TimeTick>& ticks) {
    // The ticks move only every few seconds while the span follows: most pictures keep them.
    if (ticks == ticks_) {
        return;
    }
    ticks_ = ticks;
    for (const QString& label : time_axis_->categoriesLabels()) {
        time_axis_->remove(label);
    }
    for (const TimeTick& tick : ticks_) {
        time_axis_->append(QString::fromStdString(tick.label), tick.at);
    }
}

int TrendChart::columns() const {
    const int plot = static_cast<int>(chart()->plotArea().width());
    return std::max(plot > 0 ? plot : width(), 1);
}

qsizetype TrendChart::point_count() const {
    return series_->count();
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    const QRectF plot = chart()->plotArea();
    emit wheel_turned(event->position().x() - plot.left(), plot.width(), event->angleDelta().y());
    event->accept();
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        drag_x_ = event->position().x();
    }
    event->accept();
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        const double x = event->position().x();
        emit dragged(x - drag_x_, chart()->plotArea().width());
        drag_x_ = x;
    }
    event->accept();
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
    }
    event->accept();
}

void TrendChart::mouseDoubleClickEvent(QMouseEvent* event) {
    dragging_ = false;
    emit double_clicked();
    event->accept();
}

}  // namespace sorvanta
