// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/monitor_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <string>

#include "core/escapes.h"
#include "core/texts.h"
#include "session/port_events.h"
#include "session/session_control.h"
#include "ui/monitor_view.h"

namespace sorvanta {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// one expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, std::string_view caption) {
    auto* pushed = named(new QPushButton(qtext(caption), parent), name);
    pushed->setAutoDefault(false);
    return pushed;
}

}  // namespace

// Escapes are decoded before the line end is added, so the line end goes out as raw bytes and a
// bad escape yields nothing at all, not a lone line end.
std::optional<std::string> bytes_to_send(std::string_view typed, MonitorWindow::LineEnd end) {
    std::optional<std::string> bytes = decode_escapes(typed);
    if (!bytes) {
        return std::nullopt;
    }
    switch (end) {
        case MonitorWindow::LineEnd::kNone:
            break;
        case MonitorWindow::LineEnd::kCr:
            *bytes += '\r';
            break;
        case MonitorWindow::LineEnd::kLf:
            *bytes += '\n';
            break;
        case MonitorWindow::LineEnd::kCrLf:
            *bytes += "\r\n";
            break;
    }
    return bytes;
}

MonitorWindow::MonitorWindow(SessionControl& session, Ticker& ticker, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), pace_(ticker, [this] {
          // A hidden window skips the drawing while its log goes on filling; showEvent catches up.
          if (isVisible()) {
              view_->refresh();
          }
      }) {
    build_layout();
    // Watching starts only after the layout is built, because the line's callbacks lead to view_,
    // which is null until then.
    watching_ = session_.watch_line(*this);
}

MonitorWindow::~MonitorWindow() {
    // The subscription ends first, so that no line callback reaches a window being taken apart.
    watching_.reset();
    // The search box's events go on as the window goes; its members are gone by then.
    find_edit_->removeEventFilter(this);
}

// Signals are connected at the end, once all the widgets exist and the boxes have their start
// values, so filling the boxes runs none of the handlers.
void MonitorWindow::build_layout() {
    setObjectName(QStringLiteral("Frm_Monitor"));
    setWindowTitle(qtext(text::kMonitorTitle));
    resize(760, 480);

    auto* top = new QHBoxLayout;
    form_box_ = named(new QComboBox(this), "cmbForm");
    // Each item carries its enum value as data, which the change handler casts back; the order of
    // the items does not matter here.
    form_box_->addItem(qtext(text::kMonitorText), static_cast<int>(MonitorView::Form::kText));
    form_box_->addItem(qtext(text::kMonitorHex), static_cast<int>(MonitorView::Form::kHex));
    pause_button_ = button(this, "cmdPause", text::kMonitorPause);
    pause_button_->setCheckable(true);
    clear_button_ = button(this, "cmdClear", text::kMonitorClear);
    copy_button_ = button(this, "cmdCopy", text::kMonitorCopy);
    find_edit_ = named(new QLineEdit(this), "txtFind");
    find_edit_->setPlaceholderText(qtext(text::kMonitorFindHint));
    find_edit_->setClearButtonEnabled(true);
    // The filter sees the box's key presses before the box does, which lets eventFilter tell Enter
    // from Shift+Enter.
    find_edit_->installEventFilter(this);
    previous_button_ = button(this, "cmdFindPrevious", text::kMonitorFindPrevious);
    next_button_ = button(this, "cmdFindNext", text::kMonitorFindNext);
    top->addWidget(form_box_);
    top->addWidget(pause_button_);
    top->addWidget(clear_button_);
    top->addWidget(copy_button_);
    top->addStretch(1);
    top->addWidget(find_edit_, 2);
    top->addWidget(previous_button_);
    top->addWidget(next_button_);

    view_ = named(new MonitorView(log_, this), "monitorView");

    auto* bottom = new QHBoxLayout;
    send_edit_ = named(new QLineEdit(this), "txtSendLine");
    send_edit_->setPlaceholderText(qtext(text::kMonitorSendHint));
    line_end_box_ = named(new QComboBox(this), "cmbLineEnd");
    // These must stay in the order of LineEnd: the preselection below uses the enum value as the
    // item's index, so kCr, value 1, has to be the second item.
    for (const auto& [end, caption] :
         {std::pair{LineEnd::kNone, text::kLineEndNone}, std::pair{LineEnd::kCr, text::kLineEndCr},
          std::pair{LineEnd::kLf, text::kLineEndLf},
          std::pair{LineEnd::kCrLf, text::kLineEndCrLf}}) {
        line_end_box_->addItem(qtext(caption), static_cast<int>(end));
    }
    // An instrument's line ends with CR; that is what it most likely waits for.
    line_end_box_->setCurrentIndex(static_cast<int>(LineEnd::kCr));
    send_button_ = button(this, "cmdSend", text::kMonitorSend);
    bottom->addWidget(send_edit_, 1);
    bottom->addWidget(line_end_box_);
    bottom->addWidget(send_button_);

    message_label_ = named(new QLabel(this), "lblMonitorMessage");
    // Messages can repeat what the user searched for; as plain text, any markup in it is shown
    // literally.
    message_label_->setTextFormat(Qt::PlainText);
    message_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Only the view has a stretch factor, so it takes the height left over by the rows of
    // controls.
    layout->addWidget(view_, 1);
    layout->addLayout(bottom);
    layout->addWidget(message_label_);

    connect(form_box_, &QComboBox::currentIndexChanged, this, [this] {
        view_->set_form(static_cast<MonitorView::Form>(form_box_->currentData().toInt()));
    });
    connect(pause_button_, &QPushButton::toggled, this, &MonitorWindow::pause_toggled);
    connect(clear_button_, &QPushButton::clicked, this, &MonitorWindow::clear_clicked);
    connect(copy_button_, &QPushButton::clicked, this, &MonitorWindow::copy_clicked);
    connect(next_button_, &QPushButton::clicked, this, [this] { find_next(false); });
    connect(previous_button_, &QPushButton::clicked, this, [this] { find_next(true); });
    connect(send_button_, &QPushButton::clicked, this, &MonitorWindow::send_clicked);
    connect(send_edit_, &QLineEdit::returnPressed, this, &MonitorWindow::send_clicked);

    auto* find_keys = new QShortcut(QKeySequence::Find, this);
    connect(find_keys, &QShortcut::activated, this, [this] {
        find_edit_->setFocus(Qt::ShortcutFocusReason);
        find_edit_->selectAll();
    });
    // Bound to the view alone, the copy key works only while the view has the focus; in the search
    // box and send line it still copies their own text.
    auto* copy_keys =
        new QShortcut(QKeySequence::Copy, view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy_keys, &QShortcut::activated, this, &MonitorWindow::copy_clicked);
}

bool MonitorWindow::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box finds the next line, Shift+Enter the one before.
    if (watched == find_edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main Enter key and the keypad's as two different keys.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find_next((key->modifiers() & Qt::ShiftModifier) != 0);
            // Returning true consumes the key press, so the search box does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An empty message clears the label.
void MonitorWindow::say(std::string_view message) {
    message_label_->setText(qtext(message));
}

// The text is checked before the session, so a bad escape is reported even when nothing is
// running. The typed text stays in the box whatever the outcome, ready to be corrected or sent
// again. Nothing is logged here; sent bytes enter the log through on_sent.
void MonitorWindow::send_clicked() {
    const std::string typed = send_edit_->text().toUtf8().toStdString();
    const auto end = static_cast<LineEnd>(line_end_box_->currentData().toInt());
    const std::optional<std::string> bytes = bytes_to_send(typed, end);
    if (!bytes) {
        say(text::kMonitorBadEscape);
        return;
    }
    if (!session_.running()) {
        say(text::kMonitorNoRun);
        return;
    }
    // Zero means sent; any other value is the failure code that the message is made from.
    if (const int failure = session_.send(*bytes); failure != 0) {
        say(text::monitor_not_sent(failure));
        return;
    }
    // The count is of the bytes handed over, after decoding and with the line end, so it can
    // differ from the number of characters typed.
    say(text::monitor_sent(bytes->size()));
}

void MonitorWindow::find_next(bool backwards) {
    const std::string needle = find_edit_->text().toUtf8().toStdString();
    if (needle.empty()) {
        return;
    }
    // A hit passes an empty string, which wipes an earlier "not found" message.
    say(view_->find(needle, backwards) ? std::string() : text::monitor_not_found(needle));
}

// Serves both the button and the copy key; the view decides which lines and which form are copied.
void MonitorWindow::copy_clicked() {
    const std::string copied = view_->copied_text();
    QApplication::clipboard()->setText(qtext(copied));
}

// The selection goes with the log because its line numbers refer to lines no longer held. The view
// is refreshed directly, without waiting for pace_, so the click shows at once.
void MonitorWindow::clear_clicked() {
    log_.clear();
    view_->clear_selection();
    view_->refresh();
    say({});
}

// Pausing affects only the view: the log keeps taking in lines, and they appear when the pause
// ends.
void MonitorWindow::pause_toggled(bool paused) {
    view_->set_frozen(paused);
}

// The bytes are logged at once, while the drawing is only requested from pace_; a burst of calls
// therefore loses nothing and need not cause a redraw each time.
void MonitorWindow::on_received(std::string_view bytes, LocalTime arrived) {
    log_.received(bytes, arrived);
    pace_.changed();
}

void MonitorWindow::on_sent(std::string_view bytes, LocalTime sent) {
    log_.sent(bytes, sent);
    pace_.changed();
}

void MonitorWindow::on_line_event(const PortEvent& event, LocalTime at) {
    // The label's clearing is no event on the line.
    if (event.kind == PortEvent::Kind::kCleared) {
        return;
    }
    log_.event(port_event_caption(event), at);
    pace_.changed();
}

// Brings in what was logged while the window was hidden, when the paced refresh did nothing.
void MonitorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    view_->refresh();
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
    // Closing ends the watching right away instead of leaving it to the destructor; the log keeps
    // what it has.
    watching_.reset();
    event->accept();
}

}  // namespace sorvanta
