// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_window_ops.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "core/texts.h"
#include "ui/display_box.h"
#include "ui/status_panels.h"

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

QtWindowOps::QtWindowOps(QWidget& owner, StatusPanels& panels, QLabel& label, DisplayBox& display,
                         Ticker& ticker)
    : owner_(owner), panels_(panels), label_(label), display_(display), pace_(ticker, [this] {
          show();
      }) {}

void QtWindowOps::set_status_panel(StatusPanel panel, std::string_view text) {
    if (panel == StatusPanel::kClock) {
        return;  // the clock keeps itself
    }
    panel_texts_[index_of(panel)] = shown(text);
    panel_changed_[index_of(panel)] = true;
    pace_.changed();
}

void QtWindowOps::set_label_caption(std::string_view text) {
    label_text_ = shown(text);
    label_changed_ = true;
    pace_.changed();
}

void QtWindowOps::show() {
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
    display_.show_text();
}

void QtWindowOps::message_box(const Message& message) {
    // The window as it stands is what the user looks at while the box is up.
    pace_.show_now();
    const QString text = shown(message.text);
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

void QtWindowOps::beep() {
    QApplication::beep();
}

std::string QtWindowOps::display_text() const {
    return display_.bytes();
}

void QtWindowOps::set_display_text(const std::string& text) {
    display_.set_bytes(text);
    pace_.changed();
}

}  // namespace sorvanta
