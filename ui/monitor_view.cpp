// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/monitor_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "monitor/monitor_text.h"

namespace sorvanta {

namespace {
constexpr int kMargin = 4;  // pixels left of the rows

// Events take the red after the switch, so a value matching no case gets a colour too.
QColor colour_of(MonitorDirection direction) {
    switch (direction) {
        case MonitorDirection::kReceived:
            return Qt::black;
        case MonitorDirection::kSent:
            return QColor(0, 0, 192);
        case MonitorDirection::kEvent:
            break;
    }
    return QColor(176, 0, 0);
}
}  // namespace

// The log is held by reference and read afresh on each refresh and paint; the view keeps only row
// and line numbers into it. The two scroll bars are wired differently: a vertical move goes
// through scrolled(), which changes the top row and following, while a horizontal one needs just a
// repaint because paintEvent reads that bar's value itself.
MonitorView::MonitorView(const MonitorLog& log, QWidget* parent)
    : QAbstractScrollArea(parent), log_(log) {
    // update_horizontal() works out widths as characters times the advance of '0', which holds
    // only for a fixed-pitch font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MonitorView::scrolled);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            [this] { viewport()->update(); });
}

void MonitorView::set_form(Form form) {
    if (form == form_) {
        return;
    }
    // The line at the top stays at the top in the other form.
    const std::uint64_t top_line =
        log_.empty() ? log_.first() : log_.first() + index_of_row(std::max(top_row_, front_row()));
    form_ = form;
    // The widest row measured so far belongs to the form being left, so measuring starts again.
    widest_ = 0;
    top_row_ = log_.empty() ? front_row()
                            : first_row_of(static_cast<std::size_t>(std::min(
                                  top_line - log_.first(), std::uint64_t{log_.size() - 1})));
    refresh();
}

// Rows carry running numbers, not positions: a text row has its line's number, a hex row the log's
// count of hex rows. When old lines drop out the front moves up, but the remaining rows keep their
// numbers, so top_row_ stays on the same content.
std::uint64_t MonitorView::front_row() const {
    return form_ == Form::kText ? log_.first() : log_.first_hex_row();
}

// In hex form `index` must be below the log's size, since the line itself is read.
std::uint64_t MonitorView::first_row_of(std::size_t index) const {
    return form_ == Form::kText ? log_.first() + index : log_[index].hex_row;
}

std::uint64_t MonitorView::end_row() const {
    const std::uint64_t front = front_row();
    if (frozen_lines_) {
        if (*frozen_lines_ <= log_.first()) {
            return front;
        }
        // The comparison is strict because a limit just past the newest line has no entry in the
        // log to look up; the whole log is shown then.
        if (*frozen_lines_ < log_.first() + log_.size()) {
            return first_row_of(static_cast<std::size_t>(*frozen_lines_ - log_.first()));
        }
    }
    return front + (form_ == Form::kText ? log_.size() : log_.hex_rows());
}

// Counts whole rows only, and at least one, so a viewport shorter than a row still has a page to
// scroll by.
int MonitorView::rows_in_view() const {
    return std::max(viewport()->height() / fontMetrics().height(), 1);
}

// `row` must not lie before front_row(): the unsigned subtraction would wrap round.
std::size_t MonitorView::index_of_row(std::uint64_t row) const {
    return form_ == Form::kText ? static_cast<std::size_t>(row - log_.first())
                                : log_.line_of_hex_row(row);
}

std::string MonitorView::row_text(std::uint64_t row) const {
    const std::size_t index = index_of_row(row);
    const MonitorLine& line = log_[index];
    return form_ == Form::kText
               ? monitor_text::text_row(line)
               : monitor_text::hex_row(line, static_cast<std::size_t>(row - line.hex_row));
}

void MonitorView::refresh() {
    const std::uint64_t front = front_row();
    const std::uint64_t end = end_row();
    const auto visible = static_cast<std::uint64_t>(rows_in_view());
    // The top row that puts the newest row at the bottom: rows 0 to 99 with 40 visible give 60.
    // Fewer rows than fit give the front, and comparing first keeps the subtraction from wrapping
    // below zero.
    const std::uint64_t last_top = end - front > visible ? end - visible : front;
    if (following_ && !frozen_lines_) {
        top_row_ = last_top;
    }
    // A view that is not following keeps its row until that row drops out of the log; then it is
    // pushed along to the oldest row left.
    top_row_ = std::clamp(top_row_, front, last_top);
    // Changing the range or the value makes the bar signal at once. The flag lets scrolled()
    // ignore that, or the view's own adjustment would count as the user's scrolling and could
    // switch following on or off.
    moving_ = true;
    QScrollBar* bar = verticalScrollBar();
    // The bar counts from the front, as row numbers are 64-bit and keep growing while the bar
    // takes an int.
    bar->setRange(0, static_cast<int>(std::min<std::uint64_t>(last_top - front, INT32_MAX)));
    bar->setPageStep(static_cast<int>(visible));
    bar->setValue(static_cast<int>(top_row_ - front));
    moving_ = false;
    // This must come after the top row is settled, because it measures the rows then in sight.
    update_horizontal();
    viewport()->update();
}

// The width only grows until the form changes, so the range does not shrink when a long row
// scrolls away. With 80 characters of 8 pixels the width is 80 * 8 + 2 * 4 = 648; a viewport of
// 600 leaves a range of 0 to 48.
void MonitorView::update_horizontal() {
    const std::uint64_t end = end_row();
    const int rows = rows_in_view();
    for (int i = 0; i < rows && top_row_ + static_cast<std::uint64_t>(i) < end; ++i) {
        const std::string row = row_text(top_row_ + static_cast<std::uint64_t>(i));
        // The length is taken after decoding, since the UTF-8 byte count would overstate rows with
        // non-ASCII characters.
        widest_ = std::max(
            widest_, static_cast<int>(
                         QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size())).size()));
    }
    const int width = widest_ * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(width - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void MonitorView::scrolled(int value) {
    if (moving_) {
        return;
    }
    top_row_ = front_row() + static_cast<std::uint64_t>(value);
    // Back at the bottom, the view follows again; anywhere above, it stays.
    following_ = !frozen_lines_ && value == verticalScrollBar()->maximum();
    update_horizontal();
    viewport()->update();
}

void MonitorView::set_frozen(bool frozen) {
    if (frozen) {
        // This is the number the next line will get, so all lines held now stay visible. Freezing
        // again while frozen moves the limit up to the present.
        frozen_lines_ = log_.first() + log_.size();
        following_ = false;
    } else {
        frozen_lines_.reset();
        following_ = true;
    }
    refresh();
}

void MonitorView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = metrics.height();
    const int x = kMargin - horizontalScrollBar()->value();
    const std::uint64_t end = end_row();
    const auto held = selection();
    // One more than the whole rows that fit, to draw the row cut off by the lower edge.
    const int rows = rows_in_view() + 1;
    for (int i = 0; i < rows; ++i) {
        const std::uint64_t row = top_row_ + static_cast<std::uint64_t>(i);
        if (row >= end || log_.empty()) {
            break;
        }
        const std::size_t index = index_of_row(row);
        const MonitorLine& line = log_[index];
        const std::uint64_t number = log_.first() + index;
        const QRect band(0, i * height, viewport()->width(), height);
        // The selection is compared by line number, so in hex form all rows of a selected line are
        // highlighted together.
        const bool selected = held && number >= held->first && number <= held->second;
        if (selected) {
            painter.fillRect(band, palette().highlight());
        }
        painter.setPen(selected ? palette().highlightedText().color() : colour_of(line.direction));
        const std::string text = row_text(row);
        // drawText takes the baseline, not the top of the row, hence the ascent.
        painter.drawText(x, i * height + metrics.ascent(),
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

// A new height changes how many rows fit, and with it the last possible top row.
void MonitorView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
}

std::optional<std::uint64_t> MonitorView::line_at(int y) const {
    if (log_.empty()) {
        return std::nullopt;
    }
    // A drag above the viewport gives a negative y, which counts as the top row.
    const std::uint64_t row =
        top_row_ + static_cast<std::uint64_t>(std::max(y, 0) / fontMetrics().height());
    if (row >= end_row()) {
        return std::nullopt;
    }
    return log_.first() + index_of_row(row);
}

void MonitorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const auto line = line_at(static_cast<int>(event->position().y()));
    if (!line) {
        clear_selection();
        return;
    }
    // Shift keeps the anchor and moves only the other end; with no anchor yet it acts as a plain
    // click.
    if (!(event->modifiers() & Qt::ShiftModifier) || !anchor_) {
        anchor_ = line;
    }
    current_ = line;
    viewport()->update();
}

void MonitorView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && anchor_) {
        // Dragging below the last row leaves the selection where it was.
        if (const auto line = line_at(static_cast<int>(event->position().y()))) {
            current_ = line;
            viewport()->update();
        }
    }
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> MonitorView::selection() const {
    if (!anchor_ || !current_) {
        return std::nullopt;
    }
    // A drag upwards puts the anchor last: anchor 120 and current 115 give 115 to 120.
    return std::pair{std::min(*anchor_, *current_), std::max(*anchor_, *current_)};
}

void MonitorView::select_lines(std::uint64_t from, std::uint64_t to) {
    anchor_ = from;
    current_ = to;
    viewport()->update();
}

void MonitorView::clear_selection() {
    anchor_.reset();
    current_.reset();
    viewport()->update();
}

// Matching uses the text row even in hex form. The loop tries each line held once and comes to the
// selected line last, so a sole match that is already selected is found again.
bool MonitorView::find(std::string_view needle, bool backwards) {
    if (log_.empty()) {
        return false;
    }
    const std::uint64_t first = log_.first();
    const std::size_t count = log_.size();
    // From the line after the selection (before it, backwards), or from the top line in sight.
    std::size_t from = 0;
    if (current_ && *current_ >= first && *current_ < first + count) {
        const auto at = static_cast<std::size_t>(*current_ - first);
        // Both ways wrap: with 5 lines, forwards from index 4 goes to 0, and backwards from 0 goes
        // to (0 + 5 - 1) % 5 = 4.
        from = backwards ? (at + count - 1) % count : (at + 1) % count;
    } else {
        // Backwards with no selected line still held, the search starts at the newest line
        // instead.
        from = backwards ? count - 1 : index_of_row(std::max(top_row_, front_row()));
    }
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = backwards ? (from + count - step) % count : (from + step) % count;
        if (monitor_text::contains(monitor_text::text_row(log_[index]), needle)) {
            select_lines(first + index, first + index);
            // The line found stands in the middle of the view, which stops following.
            following_ = false;
            const std::uint64_t row = first_row_of(index);
            const auto half = static_cast<std::uint64_t>(rows_in_view() / 2);
            // With half a view of 20 rows and the front at 0, a hit in row 50 puts row 30 on top,
            // while row 5 leaves the front there. refresh() then limits the top near the end.
            top_row_ = row - front_row() > half ? row - half : front_row();
            refresh();
            return true;
        }
    }
    return false;
}

std::string MonitorView::copied_text() const {
    std::string text;
    if (log_.empty()) {
        return text;
    }
    const std::uint64_t first = log_.first();
    std::size_t from = 0;
    std::size_t to = log_.size() - 1;
    if (const auto held = selection()) {
        // A selection that has dropped out of the log entirely copies nothing, rather than falling
        // back to every line. The check also ensures that held->second - first below cannot wrap.
        if (held->second < first || held->first >= first + log_.size()) {
            return text;
        }
        from = static_cast<std::size_t>(std::max(held->first, first) - first);
        to = static_cast<std::size_t>(
            std::min(held->second - first, std::uint64_t{log_.size() - 1}));
    }
    for (std::size_t i = from; i <= to; ++i) {
        const MonitorLine& line = log_[i];
        if (form_ == Form::kText) {
            text += monitor_text::text_row(line);
            text += '\n';
            continue;
        }
        const std::uint64_t rows = MonitorLog::hex_rows_of(line);
        for (std::uint64_t row = 0; row < rows; ++row) {
            text += monitor_text::hex_row(line, static_cast<std::size_t>(row));
            text += '\n';
        }
    }
    return text;
}

// Leaves out the partly visible row that paintEvent adds at the bottom.
std::vector<std::string> MonitorView::rows_in_sight() const {
    std::vector<std::string> rows;
    const std::uint64_t end = end_row();
    const int count = rows_in_view();
    for (int i = 0; i < count && !log_.empty(); ++i) {
        const std::uint64_t row = top_row_ + static_cast<std::uint64_t>(i);
        if (row >= end) {
            break;
        }
        rows.push_back(row_text(row));
    }
    return rows;
}

}  // namespace sorvanta
