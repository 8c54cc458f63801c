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
#include <cmath>

namespace sorvanta {

// The view owns the chart it is made with, and the chart its series and axes. A chart handed
// over later by setChart would leave behind, never freed, the one the view made for itself.
TrendChart::TrendChart(QWidget* parent)
    : QChartView(new QChart, parent),
      series_{new QLineSeries},
      time_axis_(new QValueAxis),
      value_axis_(new QValueAxis) {
    QChart* chart = this->chart();
    // The picture is replaced up to ten times a second: animations would only cost time.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    // The view paints a plain background instead of the theme's rounded, gradient-filled one,
    // which the raster engine fills on a pool of threads, waking them all at every picture.
    chart->setBackgroundVisible(false);
    chart->addSeries(series_.front());
    chart->addAxis(time_axis_, Qt::AlignBottom);
    time_axis_->setVisible(false);
    chart->addAxis(value_axis_, Qt::AlignLeft);
    series_.front()->attachAxis(time_axis_);
    series_.front()->attachAxis(value_axis_);
    // As few digits as the value needs: "430", "320.6".
    value_axis_->setLabelFormat(QStringLiteral("%.6g"));
    // A line a pixel wide is drawn directly; a wider one goes through the stroker, point by
    // point, at every picture.
    pen_ = series_.front()->pen();
    pen_.setWidth(1);
    pen_.setCosmetic(true);
    series_.front()->setPen(pen_);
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

QLineSeries* TrendChart::piece(std::size_t index) {
    while (series_.size() <= index) {
        auto* more = new QLineSeries;
        more->setPen(pen_);
        chart()->addSeries(more);
        more->attachAxis(time_axis_);
        more->attachAxis(value_axis_);
        series_.push_back(more);
    }
    return series_[index];
}

void TrendChart::show_picture(std::span<const TrendPoint> points, TimeSpan span,
                              const std::vector<TimeTick>& ticks, ValueScale values,
                              const QString& unit) {
    std::vector<std::size_t> breaks = line_breaks(points);
    if (breaks.size() >= static_cast<std::size_t>(kMostPieces)) {
        breaks.resize(kMostPieces - 1);
    }
    breaks.push_back(points.size());
    const int pieces_before = pieces_;
    pieces_ = static_cast<int>(breaks.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        points_.resize(static_cast<qsizetype>(breaks[i] - from));
        std::transform(points.begin() + static_cast<std::ptrdiff_t>(from),
                       points.begin() + static_cast<std::ptrdiff_t>(breaks[i]), points_.begin(),
                       [](const TrendPoint& point) { return QPointF(point.time, point.value); });
        piece(i)->replace(points_);
        from = breaks[i];
    }
    // Pieces of the picture before that this one has not: emptied once.
    for (int i = pieces_; i < pieces_before; ++i) {
        series_[static_cast<std::size_t>(i)]->clear();
    }
    time_axis_->setRange(span.from, span.to);
    span_ = span;
    set_ticks(ticks);
    // Set only when they change: each change lays the axis's labels out afresh, and they are
    // drawn afresh with the rest.
    bool axis_changed = false;
    if (values != scale_) {
        scale_ = values;
        value_axis_->setRange(values.range.low, values.range.high);
        if (values.step > 0) {
            value_axis_->setTickType(QValueAxis::TicksDynamic);
            value_axis_->setTickAnchor(std::ceil(values.range.low / values.step) * values.step);
            value_axis_->setTickInterval(values.step);
        } else {
            value_axis_->setTickType(QValueAxis::TicksFixed);
            value_axis_->setTickCount(values.ticks);
        }
        axis_changed = true;
    }
    if (unit != unit_) {
        unit_ = unit;
        value_axis_->setTitleText(unit);
        axis_changed = true;
    }
    if (axis_changed) {
        viewport()->update();
        return;
    }
    // The grid and the time labels are drawn with the background and move with the span: the
    // plot and the strip below it are drawn afresh, the value axis's labels left of it, which
    // stay as they were, not.
    const QRectF plot = chart()->plotArea();
    viewport()->update(
        mapFromScene(QRectF(plot.left() - 1, plot.top(), width(), height())).boundingRect());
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
    qsizetype count = 0;
    for (const QLineSeries* series : series_) {
        count += series->count();
    }
    return count;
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
