// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trend_chart.h"

#include <QChart>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>

namespace sorvanta {

TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent),
      series_(new QLineSeries),
      time_axis_(new QValueAxis),
      value_axis_(new QValueAxis) {
    // The view comes with a chart of its own: that one is set up here. A chart set in its place
    // would leave the view's own to nobody, never deleted.
    QChart* chart = this->chart();
    // The picture is replaced up to ten times a second: animations would only cost time.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    // The view paints a plain background instead of the theme's rounded, gradient-filled one,
    // which the raster engine fills on a pool of threads, waking them all at every picture.
    chart->setBackgroundVisible(false);
    chart->addSeries(series_);
    chart->addAxis(time_axis_, Qt::AlignBottom);
    time_axis_->setVisible(false);
    chart->addAxis(value_axis_, Qt::AlignLeft);
    series_->attachAxis(time_axis_);
    series_->attachAxis(value_axis_);
    // As few digits as the value needs: "430", "320.6".
    value_axis_->setLabelFormat(QStringLiteral("%.6g"));
    // A line a pixel wide is drawn directly; a wider one goes through the stroker, point by
    // point, at every picture.
    QPen line = series_->pen();
    line.setWidth(1);
    line.setCosmetic(true);
    series_->setPen(line);
    setBackgroundBrush(QBrush(Qt::white));
    // Room below the plot for the time labels drawn there.
    const QFontMetricsF metrics(value_axis_->labelsFont());
    const QMargins margins = chart->margins();
    chart->setMargins(QMargins(margins.left(), margins.top(), margins.right(),
                               margins.bottom() + static_cast<int>(metrics.height()) + 6));
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
}

void TrendChart::show_picture(std::span<const TrendPoint> points, TimeSpan span,
                              const std::vector<TimeTick>& ticks, ValueScale values,
                              const QString& unit) {
    points_.resize(static_cast<qsizetype>(points.size()));
    std::transform(points.begin(), points.end(), points_.begin(),
                   [](const TrendPoint& point) { return QPointF(point.time, point.value); });
    series_->replace(points_);
    time_axis_->setRange(span.from, span.to);
    span_ = span;
    set_ticks(ticks);
    // The grid and the time labels are drawn with the background and move with the span: the
    // plot and the strip below it are drawn afresh, the value axis's labels left of it not.
    const QRectF plot = chart()->plotArea();
    viewport()->update(
        mapFromScene(QRectF(plot.left() - 1, plot.top(), width(), height())).boundingRect());
    // Set only when they change: each change lays the axis's labels out afresh.
    if (values != scale_) {
        scale_ = values;
        value_axis_->setRange(values.range.low, values.range.high);
        value_axis_->setTickCount(values.ticks);
    }
    if (unit != unit_) {
        unit_ = unit;
        value_axis_->setTitleText(unit);
    }
}

void TrendChart::set_ticks(const std::vector<TimeTick>& ticks) {
    if (ticks == ticks_) {
        return;
    }
    ticks_ = ticks;
    tick_labels_.clear();
    for (const TimeTick& tick : ticks_) {
        // Laid out once, drawn at every picture.
        QStaticText label(QString::fromStdString(tick.label));
        label.setTextFormat(Qt::PlainText);
        label.prepare(QTransform(), value_axis_->labelsFont());
        tick_labels_.push_back(label);
    }
}

void TrendChart::drawBackground(QPainter* painter, const QRectF& rect) {
    QChartView::drawBackground(painter, rect);
    const QRectF plot = chart()->plotArea();
    if (span_.empty() || !(plot.width() > 0)) {
        return;
    }
    const double per_milli = plot.width() / (span_.to - span_.from);
    painter->save();
    painter->setPen(value_axis_->gridLinePen());
    for (const TimeTick& tick : ticks_) {
        const double x = plot.left() + (tick.at - span_.from) * per_milli;
        painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter->setFont(value_axis_->labelsFont());
    painter->setPen(value_axis_->labelsBrush().color());
    for (std::size_t i = 0; i < ticks_.size(); ++i) {
        const double x = plot.left() + (ticks_[i].at - span_.from) * per_milli;
        const double half = tick_labels_[i].size().width() / 2;
        // A label that would stand over the value axis's labels or past the chart is left out.
        if (x - half < plot.left() - 1 || x + half > chart()->size().width()) {
            continue;
        }
        painter->drawStaticText(QPointF(x - half, plot.bottom() + 4), tick_labels_[i]);
    }
    painter->restore();
}

int TrendChart::columns() const {
    const int plot = static_cast<int>(chart()->plotArea().width());
    return std::max((plot > 0 ? plot : width()) / kPixelsPerColumn, 1);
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
