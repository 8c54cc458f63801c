// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trend_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/texts.h"
#include "session/session_control.h"
#include "trend/trend_fill.h"
#include "ui/trend_chart.h"
#include "ui/trend_saving.h"

namespace sorvanta {

// What the reading of today's files makes; the window takes it once the reading is over.
struct FillWork {
    // Written by the worker alone while it runs. The window reads both members only in filled(),
    // after the job's finished signal, so they need no lock.
    TrendHistory history;
    FillResult result;
};

namespace {

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kTickPixels = 90;  // room for a label "hh:mm:ss" and a gap
constexpr int kHighestNumber = 99;
constexpr int kPermille = 1000;

struct SpanButton {
    TrendSpan span;
    const char* name;
    std::string_view caption;
};
// The enum value doubles as the button's id in the group, and the idClicked handler casts it back.
// Two entries with the same span would share an id.
constexpr std::array<SpanButton, 4> kSpanButtons{{
    {TrendSpan::kMinute, "optMinute", text::kSpanMinute},
    {TrendSpan::kTenMinutes, "optTenMinutes", text::kSpanTenMinutes},
    {TrendSpan::kHour, "optHour", text::kSpanHour},
    {TrendSpan::kDay, "optDay", text::kSpanDay},
}};

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// one expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A limit box: its text is selected whenever it takes the focus, so what is typed replaces it.
// A click that brings the focus would put the cursor where it fell; the selection is made again
// when that click is over.
class LimitEdit final : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        selectAll();
        select_after_click_ = event->reason() == Qt::MouseFocusReason;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLineEdit::mouseReleaseEvent(event);
        if (std::exchange(select_after_click_, false) && !hasSelectedText()) {
            selectAll();
        }
    }

  private:
    bool select_after_click_ = false;
};

}  // namespace

TrendWindow::TrendWindow(SessionControl& session, Ticker& ticker, Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      clock_(std::move(clock)),
      records_(std::make_unique<TrendRecords>(ValueOptions{})),
      redraw_timer_(ticker.make_timer([this] { redraw(); })) {
    build_layout();

    // The record path: one value parsed and put in place, nothing drawn.
    listening_ = session_.subscribe(*records_);
    start_filling();
}

TrendWindow::~TrendWindow() {
    stop_viewing();
    // A limit box with the focus loses it as the window goes, which would finish its editing
    // on a window whose members are gone.
    for (QLineEdit* edit : {low_edit_, high_edit_}) {
        edit->disconnect(this);
    }
}

void TrendWindow::build_layout() {
    setObjectName(QStringLiteral("Frm_Trend"));
    setWindowTitle(qtext(text::kTrend));
    resize(760, 500);

    auto* top = new QHBoxLayout;
    spans_ = new QButtonGroup(this);
    for (const SpanButton& span : kSpanButtons) {
        auto* button = named(new QPushButton(qtext(span.caption), this), span.name);
        button->setCheckable(true);
        button->setAutoDefault(false);
        spans_->addButton(button, static_cast<int>(span.span));
        top->addWidget(button);
    }
    spans_->button(static_cast<int>(time_axis_.span))->setChecked(true);
    pause_button_ = named(new QPushButton(qtext(text::kPause), this), "cmdPause");
    pause_button_->setCheckable(true);
    pause_button_->setAutoDefault(false);
    top->addWidget(pause_button_);
    top->addStretch(1);
    auto* number_label = new QLabel(qtext(text::kValueNumber), this);
    number_box_ = named(new QSpinBox(this), "spnNumber");
    number_box_->setRange(1, kHighestNumber);
    number_box_->setValue(records_->options().position);
    number_label->setBuddy(number_box_);
    separator_box_ = named(new QComboBox(this), "cmbSeparator");
    separator_box_->addItem(qtext(text::kPointSeparator),
                            static_cast<int>(DecimalSeparator::kPoint));
    separator_box_->addItem(qtext(text::kCommaSeparator),
                            static_cast<int>(DecimalSeparator::kComma));
    top->addWidget(number_label);
    top->addWidget(number_box_);
    top->addWidget(separator_box_);

    chart_ = named(new TrendChart(this), "trendChart");

    auto* figures = new QHBoxLayout;
    following_label_ = named(new QLabel(this), "lblFollowing");
    following_label_->setTextFormat(Qt::PlainText);
    figures->addWidget(following_label_);
    statistics_label_ = named(new QLabel(this), "lblStatistics");
    statistics_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Its text changes at every picture; its width must not lay the window out again each time.
    statistics_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    without_label_ = named(new QLabel(this), "lblWithoutNumber");
    figures->addWidget(statistics_label_, 1);
    figures->addWidget(without_label_);

    auto* bottom = new QHBoxLayout;
    fixed_box_ = named(new QCheckBox(qtext(text::kFixedLimits), this), "chkFixed");
    low_edit_ = named(new LimitEdit(this), "txtLow");
    high_edit_ = named(new LimitEdit(this), "txtHigh");
    for (QLineEdit* edit : {low_edit_, high_edit_}) {
        edit->setMaximumWidth(100);
    }
    fill_bar_ = named(new QProgressBar(this), "prgFill");
    fill_bar_->setRange(0, kPermille);
    fill_bar_->setFormat(qtext(text::kFillingProgress));
    png_button_ = named(new QPushButton(qtext(text::kSavePng), this), "cmdSavePng");
    csv_button_ = named(new QPushButton(qtext(text::kSaveCsv), this), "cmdSaveCsv");
    bottom->addWidget(fixed_box_);
    bottom->addWidget(low_edit_);
    bottom->addWidget(high_edit_);
    bottom->addStretch(1);
    bottom->addWidget(fill_bar_);
    bottom->addWidget(png_button_);
    bottom->addWidget(csv_button_);

    message_label_ = named(new QLabel(this), "lblMessage");
    message_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chart_, 1);
    layout->addLayout(figures);
    layout->addLayout(bottom);
    layout->addWidget(message_label_);

    connect(spans_, &QButtonGroup::idClicked, this,
            [this](int id) { span_chosen(static_cast<TrendSpan>(id)); });
    connect(pause_button_, &QPushButton::toggled, this, &TrendWindow::pause_toggled);
    connect(number_box_, &QSpinBox::valueChanged, this, &TrendWindow::value_options_changed);
    connect(separator_box_, &QComboBox::currentIndexChanged, this,
            &TrendWindow::value_options_changed);
    connect(fixed_box_, &QCheckBox::toggled, this, &TrendWindow::limits_changed);
    connect(low_edit_, &QLineEdit::editingFinished, this, &TrendWindow::limits_changed);
    connect(high_edit_, &QLineEdit::editingFinished, this, &TrendWindow::limits_changed);
    connect(png_button_, &QPushButton::clicked, this, [this] { ask_file(true); });
    connect(csv_button_, &QPushButton::clicked, this, [this] { ask_file(false); });
    connect(chart_, &TrendChart::wheel_turned, this, &TrendWindow::wheel_turned);
    connect(chart_, &TrendChart::dragged, this, &TrendWindow::dragged);
    connect(chart_, &TrendChart::double_clicked, this, &TrendWindow::double_clicked);
}

bool TrendWindow::filling() const {
    return jobs_.running(fill_);
}

void TrendWindow::start_filling() {
    // A reading for other options is given up: its values would not be this history's.
    jobs_.give_up(fill_);
    const FillRequest request{session_.settings().data_directory, day_of(clock_()),
                              records_->options()};
    fill_bar_->setValue(0);
    fill_bar_->show();
    // On the pool, touching only what it is given; the window takes what it made at its end.
    fill_ = jobs_.start<FillWork>(
        [request](QPromise<void>& promise) {
            promise.setProgressRange(0, kPermille);
            FillHooks hooks;
            hooks.cancelled = [&promise] { return promise.isCanceled(); };
            hooks.progress = [&promise](std::uint64_t done, std::uint64_t total) {
                promise.setProgressValue(total == 0 ? kPermille
                                                    : static_cast<int>(done * kPermille / total));
            };
            FillWork work;
            work.result = fill_from_data_files(request, work.history, hooks);
            return work;
        },
        [this](int permille) { fill_bar_->setValue(permille); },
        [this](FillWork over) { filled(std::move(over)); });
}

// Taken whole: the filled history's memory goes on return, not with the next reading.
// NOLINTNEXTLINE(performance-unnecessary-value-param): taken whole, so its memory goes here
void TrendWindow::filled(FillWork work) {
    const FillResult& result = work.result;
    records_->merge_filled(work.history, result);
    // The counts of what was read, and the entry left out, if one was.
    std::string told = text::trend_filled(result.values, result.files, result.unstamped);
    if (result.error != 0) {
        told += text::trend_fill_skipped(result.skipped, result.error);
    }
    message_label_->setText(qtext(told));
    fill_bar_->setValue(kPermille);
    fill_bar_->hide();
    fill_ = 0;
    redraw();
}

void TrendWindow::stop_viewing() {
    redraw_timer_->stop();
    listening_.reset();
    jobs_.give_up(fill_);
    fill_ = 0;
}

// The one source of "now" for the picture. While paused it stands still at paused_at_, so redraws
// caused by zooming or dragging do not move on with the clock.
LocalTime TrendWindow::picture_time() const {
    return paused_ ? paused_at_ : clock_();
}

DayMillis TrendWindow::picture_millis() const {
    return millis_of_day(picture_time());
}

void TrendWindow::redraw() {
    const LocalTime now = picture_time();
    TrendHistory& history = records_->history();
    if (!paused_) {
        history.advance_to(now);  // at midnight the day starts afresh
    }
    shown_ = shown_span(time_axis_, millis_of_day(now));
    const int columns = chart_->columns();
    picture_ = history.points(shown_, columns);
    // Fixed limits stand as typed, with ticks at round values inside them; automatic ones are
    // rounded out to whole steps.
    const ValueRange fitted = value_range(value_axis_, picture_);
    const ValueScale values = value_axis_.fixed ? fixed_scale(fitted) : round_scale(fitted);
    const int ticks = std::max(columns * TrendChart::kPixelsPerColumn / kTickPixels, 2);
    chart_->show_picture(picture_, shown_, time_ticks(shown_, ticks), values,
                         QString::fromStdString(records_->unit()));

    const TrendStatistics statistics = history.statistics(shown_);
    const DecimalSeparator separator = records_->options().separator;
    statistics_label_->setText(
        statistics.count == 0
            ? qtext(text::kNoValuesShown)
            : qtext(text::trend_statistics(
                  value_text(statistics.last, separator), value_text(statistics.minimum, separator),
                  value_text(statistics.maximum, separator), value_text(statistics.mean, separator),
                  records_->unit())));
    without_label_->setText(qtext(text::records_without_number(records_->without_value())));
    show_limit_hints(values.range);
    show_following();
    ++pictures_;

    // A running timer takes a new interval from now on; a stopped one when it starts.
    const std::chrono::milliseconds interval = redraw_interval(shown_, columns);
    if (interval != redraw_interval_) {
        redraw_interval_ = interval;
        if (redraw_timer_->active()) {
            redraw_timer_->start(redraw_interval_);
        }
    }
}

void TrendWindow::update_timer() {
    const bool run = isVisible() && !isMinimized() && time_axis_.following && !paused_;
    if (run && !redraw_timer_->active()) {
        redraw_timer_->start(redraw_interval_);
    } else if (!run) {
        redraw_timer_->stop();
    }
}

// The redraw comes first: it brings a picture that stood still while hidden up to date and sets
// the interval the timer then starts with.
void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    redraw();
    update_timer();
}

void TrendWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    update_timer();
}

void TrendWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        update_timer();
    }
}

// Closing a widget by itself only hides it, so the record view and the reading are ended here and
// not left to the destructor.
void TrendWindow::closeEvent(QCloseEvent* event) {
    stop_viewing();
    event->accept();
}

// The new state is made from the span alone, so nothing of an earlier zoom or drag is carried
// over.
void TrendWindow::span_chosen(TrendSpan span) {
    time_axis_ = chosen_span(span);
    redraw();
    update_timer();
}

void TrendWindow::pause_toggled(bool paused) {
    paused_ = paused;
    if (paused_) {
        paused_at_ = clock_();
        show_following();
    } else {
        redraw();
    }
    update_timer();
}

void TrendWindow::value_options_changed() {
    const ValueOptions options{
        .position = number_box_->value(),
        .separator = static_cast<DecimalSeparator>(separator_box_->currentData().toInt())};
    if (options == records_->options()) {
        return;
    }
    // Another number, or another reading of it: the history starts again from the files, and
    // the records that come from now on go to the new one (the old one goes now).
    listening_.reset();
    records_ = std::make_unique<TrendRecords>(options);
    listening_ = session_.subscribe(*records_);
    start_filling();
    redraw();
}

void TrendWindow::limits_changed() {
    if (!fixed_box_->isChecked()) {
        value_axis_.fixed.reset();
        redraw();
        return;
    }
    // A box left empty stands for the limit the axis shows now, which its hint gives.
    const DecimalSeparator separator = records_->options().separator;
    const ValueRange now =
        value_axis_.fixed.value_or(round_scale(value_range(ValueAxisState{}, picture_)).range);
    const auto typed = [](const QLineEdit* edit, double standing, DecimalSeparator as) {
        const QString text = edit->text().trimmed();
        return text.isEmpty() ? value_text(standing, as) : text.toStdString();
    };
    value_axis_.fixed =
        parse_limits(typed(low_edit_, now.low, separator), typed(high_edit_, now.high, separator));
    message_label_->setText(value_axis_.fixed ? QString() : qtext(text::kLimitsInvalid));
    redraw();
}

void TrendWindow::show_limit_hints(const ValueRange& shown) {
    if (shown == hinted_) {
        return;
    }
    hinted_ = shown;
    const DecimalSeparator separator = records_->options().separator;
    low_edit_->setPlaceholderText(QString::fromStdString(value_text(shown.low, separator)));
    high_edit_->setPlaceholderText(QString::fromStdString(value_text(shown.high, separator)));
}

void TrendWindow::show_following() {
    // Paused, the picture stands at the pause's moment; dragged away, at the span's right edge.
    const bool following = time_axis_.following && !paused_;
    const QString state =
        following
            ? qtext(text::kFollowing)
            : qtext(text::trend_paused_at(day_time_text(
                  paused_ ? millis_of_day(paused_at_) : std::max(shown_.to - 1, shown_.from))));
    if (following_label_->text() != state) {
        following_label_->setText(state);
    }
}

void TrendWindow::wheel_turned(double x, double width, int angle_delta) {
    if (angle_delta == 0) {
        return;
    }
    // The moment under the pointer is found in shown_, the span the user was pointing at, so it
    // must be read before redraw() replaces it.
    time_axis_ = zoomed(time_axis_, picture_millis(), time_at(shown_, x, width),
                        wheel_zoom_factor(angle_delta));
    redraw();
    // The new axis state may differ in `following`, on which the timer depends.
    update_timer();
}

void TrendWindow::dragged(double dx, double width) {
    const DayMillis by = drag_millis(shown_, dx, width);
    // A movement that comes to no time leaves the axis state as it is and saves a picture.
    if (by == 0) {
        return;
    }
    time_axis_ = panned(time_axis_, picture_millis(), by);
    redraw();
    update_timer();
}

void TrendWindow::double_clicked() {
    // Set before the button is released: setChecked emits toggled at once, and pause_toggled then
    // redraws with this state. The redraw below is for the case where nothing was paused.
    time_axis_ = followed(time_axis_);
    if (paused_) {
        pause_button_->setChecked(false);  // the newest value is what is asked for
    }
    redraw();
    update_timer();
}

void TrendWindow::ask_file(bool png) {
    const std::string name = trend_file_name(clock_(), png ? "png" : "csv");
    const QString suggested = QString::fromStdString(session_.settings().data_directory) +
                              QLatin1Char('/') + QString::fromStdString(name);
    auto* dialog =
        new QFileDialog(this, qtext(png ? text::kSavePngTitle : text::kSaveCsvTitle), suggested);
    dialog->setObjectName(png ? QStringLiteral("dlgSavePng") : QStringLiteral("dlgSaveCsv"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(qtext(png ? text::kPngFilter : text::kCsvFilter));
    dialog->setDefaultSuffix(png ? QStringLiteral("png") : QStringLiteral("csv"));
    dialog->selectFile(suggested);
    // The dialog's own question would wait in a nested event loop; file_chosen asks instead.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, png](const QString& path) { file_chosen(path, png); });
    // Shown and left to its signals: no nested event loop waits for the answer.
    dialog->open();
}

void TrendWindow::file_chosen(const QString& path, bool png) {
    // Captures copies of the path and the kind, because it may run from the message box long after
    // this function has returned.
    const auto save = [this, path, png] {
        if (png) {
            save_png(path);
        } else {
            save_csv(path);
        }
    };
    if (!QFileInfo::exists(path)) {
        save();
        return;
    }
    auto* ask = new QMessageBox(QMessageBox::Question, qtext(text::kBoxTitle),
                                qtext(text::trend_replace_file(path.toStdString())),
                                QMessageBox::Yes | QMessageBox::No, this);
    ask->setObjectName(QStringLiteral("msgReplace"));
    // Enter alone then keeps the existing file.
    ask->setDefaultButton(QMessageBox::No);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    connect(ask, &QMessageBox::buttonClicked, this, [ask, save](QAbstractButton* button) {
        if (ask->standardButton(button) == QMessageBox::Yes) {
            save();
        }
    });
    ask->open();
}

void TrendWindow::save_png(const QString& path) {
    const CalendarDay day = records_->history().day().value_or(day_of(picture_time()));
    const QImage picture = titled_picture(
        chart_->grab().toImage(), qtext(trend_picture_title(day, shown_, records_->unit())));
    run_save(path, [picture, path] { return save_trend_png(picture, path); });
}

void TrendWindow::save_csv(const QString& path) {
    // Written from a copy: the history goes on taking records meanwhile.
    auto history = std::make_shared<const TrendHistory>(records_->history());
    const TimeSpan span = shown_;
    const std::string unit = records_->unit();
    run_save(path,
             [history, span, unit, path] { return save_trend_csv(*history, span, unit, path); });
}

void TrendWindow::run_save(const QString& path, std::function<std::string()> save) {
    // On the pool, and never cancelled: a file asked for is written, the window waiting for it
    // if it goes meanwhile. Empty when written, otherwise why not.
    (void)jobs_.start<std::string>(
        [save = std::move(save)](QPromise<void>&) { return save(); }, nullptr,
        [this, path](const std::string& why) {
            const std::string where = path.toStdString();
            message_label_->setText(
                qtext(why.empty() ? text::trend_saved(where) : text::trend_not_saved(where, why)));
            ++saves_;
        },
        BackgroundJobs::GivenUp::kFinished);
}

}  // namespace sorvanta
