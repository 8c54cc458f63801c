// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/port_choices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace sorvanta {

namespace {

QString shown(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What the user is editing in the box's entry.
struct EntryState {
    QString text;
    int cursor = 0;
    int selection_start = -1;
    int selection_length = 0;

    friend bool operator==(const EntryState&, const EntryState&) = default;
};

EntryState entry_state(const QComboBox& box) {
    const QLineEdit* edit = box.lineEdit();
    if (edit == nullptr) {
        return {};
    }
    return {edit->text(), edit->cursorPosition(), edit->selectionStart(),
            static_cast<int>(edit->selectedText().size())};
}

// Items removed before the current one make the box write the new current item's text into
// the entry, even the same text, which moves the cursor to the end; this puts back what the
// user had. Nothing is touched when nothing moved, so the entry's undo history stays.
void restore(QComboBox& box, const EntryState& state) {
    QLineEdit* edit = box.lineEdit();
    if (edit == nullptr || entry_state(box) == state) {
        return;
    }
    if (edit->text() != state.text) {
        edit->setText(state.text);
    }
    if (state.selection_length > 0) {
        // Selected backwards or forwards: the cursor stands at the end it was at.
        if (state.cursor == state.selection_start) {
            edit->setSelection(state.selection_start + state.selection_length,
                               -state.selection_length);
        } else {
            edit->setSelection(state.selection_start, state.selection_length);
        }
    } else {
        edit->setCursorPosition(state.cursor);
    }
}

// Removes the items from `from` up to, not including, `to`.
void remove_items(QComboBox& box, int from, int to) {
    for (int i = to - 1; i >= from; --i) {
        box.removeItem(i);
    }
}

void insert_items(QComboBox& box, int at, std::vector<PortDevice>::const_iterator first,
                  std::vector<PortDevice>::const_iterator last) {
    for (; first != last; ++first, ++at) {
        box.insertItem(at, shown(first->entry));
    }
}

// The list that drops down is as wide as its longest item; the box keeps its layout width.
void fit_list_width(QComboBox& box) {
    QAbstractItemView* view = box.view();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (int i = 0; i < box.count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(box.itemText(i)));
    }
    const QStyle* style = box.style();
    const int frame = 2 * view->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent) +
                      style->pixelMetric(QStyle::PM_FocusFrameHMargin) * 4;
    view->setMinimumWidth(widest + frame);
}

}  // namespace

void PortChoices::offer(QComboBox& box, const std::vector<PortDevice>& devices) {
    if (first_device_item_ < 0) {
        first_device_item_ = box.count();
    }
    const EntryState entry = entry_state(box);
    const int kept_item = chosen_item(box);

    std::vector<PortDevice> next = devices;
    if (kept_item < 0) {
        remove_items(box, first_device_item_, box.count());
        insert_items(box, first_device_item_, next.begin(), next.end());
    } else {
        const auto was_at = static_cast<std::size_t>(kept_item - first_device_item_);
        const PortDevice kept = offered_[was_at];
        auto at = std::find_if(next.begin(), next.end(),
                               [&](const PortDevice& d) { return d.path == kept.path; });
        if (at != next.end()) {
            *at = kept;  // its entry as the user chose it, even if a number reaches it now
        } else {
            // Gone, but chosen: it stays where it stood among the others.
            at = next.insert(
                next.begin() + static_cast<std::ptrdiff_t>(std::min(was_at, next.size())), kept);
        }
        // The kept item itself is never removed: the others are remade around it.
        remove_items(box, kept_item + 1, box.count());
        insert_items(box, kept_item + 1, at + 1, next.end());
        remove_items(box, first_device_item_, kept_item);
        insert_items(box, first_device_item_, next.begin(), at);
    }
    offered_ = std::move(next);
    restore(box, entry);
    fit_list_width(box);
}

int PortChoices::chosen_item(const QComboBox& box) const {
    if (first_device_item_ < 0) {
        return -1;
    }
    const int index = box.findText(box.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < first_device_item_ ||
        static_cast<std::size_t>(index - first_device_item_) >= offered_.size()) {
        return -1;
    }
    return index;
}

std::optional<PortDevice> PortChoices::chosen(const QComboBox& box) const {
    const int item = chosen_item(box);
    if (item < 0) {
        return std::nullopt;
    }
    return offered_[static_cast<std::size_t>(item - first_device_item_)];
}

}  // namespace sorvanta
