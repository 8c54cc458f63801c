// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_view.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "core/texts.h"
#include "session/port_events.h"
#include "ui/display_box.h"
#include "ui/main_window_handlers.h"

namespace sorvanta {

namespace {
QString shown(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

constexpr StatusPanel kTextPanels[] = {StatusPanel::kPath, StatusPanel::kPort, StatusPanel::kPhase};

std::size_t index_of(StatusPanel panel) {
    return static_cast<std::size_t>(panel) - static_cast<std::size_t>(StatusPanel::kPath);
}

// Paths, group and process names come from outside and are shown as they are, never read as
// markup. The box's own text format does not reach the label it makes for the informative
// text, so every label is told.
void set_informative_plainly(QMessageBox& box, const QString& informative) {
    box.setInformativeText(informative);
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
}
}  // namespace

WindowView::WindowView(QWidget& owner, StatusPanels& panels, QLabel& label, DisplayBox& display,
                       Ticker& ticker)
    : owner_(owner),
      panels_(panels),
      label_(label),
      display_(display),
      ticker_(ticker),
      pace_(ticker, [this] { show(); }) {}

void WindowView::set_status_panel(StatusPanel panel, std::string_view text) {
    if (panel == StatusPanel::kClock) {
        return;  // the clock keeps itself
    }
    panel_texts_[index_of(panel)] = shown(text);
    panel_changed_[index_of(panel)] = true;
    pace_.changed();
}

void WindowView::set_label_caption(std::string_view text) {
    label_text_ = shown(text);
    label_changed_ = true;
    pace_.changed();
}

void WindowView::show() {
    for (const StatusPanel panel : kTextPanels) {
        if (panel_changed_[index_of(panel)]) {
            panel_changed_[index_of(panel)] = false;
            panels_.set_panel_text(panel, panel_texts_[index_of(panel)]);
        }
    }
    if (label_changed_) {
        label_changed_ = false;
        label_.setText(label_text_);
    }
    for (const auto& [text, informative] : informative_changed_) {
        const auto standing = standing_.find(text);
        if (standing != standing_.end() && standing->second && standing->second->isVisible()) {
            set_informative_plainly(*standing->second, informative);
        }
    }
    informative_changed_.clear();
    display_.show_text();
}

void WindowView::on_failure_changed(const Message& message) {
    informative_changed_[shown(message.text)] = shown(message.informative);
    pace_.changed();
}

void WindowView::on_failure_over(const Message& message, std::size_t written) {
    const QString text = shown(message.text);
    informative_changed_.erase(text);
    const auto standing = standing_.find(text);
    if (standing == standing_.end() || !standing->second || !standing->second->isVisible()) {
        return;
    }
    set_informative_plainly(*standing->second, shown(text::data_files_written_again(written)));
    QPointer<QMessageBox> box = standing->second;
    std::unique_ptr<Timer>& timer = closing_[text];
    timer = ticker_.make_timer([this, box, text] {
        if (box) {
            box->close();
        }
        // Once: kept, stopped, until the next spell of the message or the view goes.
        closing_.at(text)->stop();
    });
    timer->start(kOverBoxStays);
}

void WindowView::message_box(const Message& message) {
    // The window as it stands is what the user looks at while the box is up.
    pace_.show_now();
    const QString text = shown(message.text);
    closing_.erase(text);  // the failure is back: its box stays
    informative_changed_.erase(text);
    std::erase_if(standing_, [](const auto& entry) { return entry.second.isNull(); });
    QPointer<QMessageBox>& standing = standing_[text];
    // A box dismissed but not deleted yet is past updating.
    if (standing && standing->isVisible()) {
        set_informative_plainly(*standing, shown(message.informative));
        standing->raise();
        return;
    }
    // The box stands until the user presses OK, and holds nothing up meanwhile: the loop goes on
    // receiving and writing, and STOP and END work. It goes when dismissed, or with the window.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(text::kBoxTitle), text,
                                QMessageBox::Ok, &owner_);
    box->setObjectName(QStringLiteral("message_box"));
    set_informative_plainly(*box, shown(message.informative));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    standing = box;
}

void WindowView::beep() {
    QApplication::beep();
}

std::string WindowView::display_text() const {
    return display_.bytes();
}

void WindowView::on_phase(SessionPhase phase) {
    set_status_panel(StatusPanel::kPhase, phase_panel_text(phase));
    if (phase == SessionPhase::kReceiving) {
        shown_records_ = 0;  // a run's first record replaces what the last one left
    }
}

void WindowView::on_record(const RecordEvent& record) {
    if (shown_records_ == 0) {
        display_.set_bytes(record.text);
    } else {
        display_.append_record(record.text);
    }
    ++shown_records_;
    if (shown_records_ >= kDisplayRecords) {  // the next record replaces the ten shown
        shown_records_ = 0;
    }
    pace_.changed();
}

void WindowView::on_data_file_made(std::string_view path) {
    set_status_panel(StatusPanel::kPath, path);
}

void WindowView::on_port_event(const PortEvent& event) {
    set_label_caption(port_event_caption(event));
    if (is_alarm(event)) {
        beep();
    }
}

}  // namespace sorvanta
