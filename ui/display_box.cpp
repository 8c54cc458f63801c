// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/display_box.h"

#include <QEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <string_view>

#include "core/text_room.h"

namespace sorvanta {

namespace {

// One record's bytes as shown: at most kShownRecordBytes, cut before a UTF-8 sequence rather
// than through it.
void append_shown(QString& text, std::string_view record) {
    if (record.size() <= kShownRecordBytes) {
        text += QString::fromUtf8(record.data(), static_cast<qsizetype>(record.size()));
        return;
    }
    std::size_t cut = kShownRecordBytes;
    while (cut > 0 && (static_cast<unsigned char>(record[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text += QString::fromUtf8(record.data(), static_cast<qsizetype>(cut));
    text += QChar(0x2026);  // …
}

bool is_input(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString display_form(const std::string& bytes) {
    QString text;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\r', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        // fromUtf8 shows every invalid sequence as U+FFFD.
        append_shown(text, std::string_view(bytes).substr(start, end - start));
        if (end == bytes.size()) {
            break;
        }
        text += QLatin1Char('\n');
        start = end + 1;
        if (start < bytes.size() && bytes[start] == '\n') {
            ++start;
        }
    }
    return text;
}

std::string stored_form(const QString& shown) {
    QString text = shown;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8().toStdString();
}

DisplayBox::DisplayBox(QWidget* parent) : QPlainTextEdit(parent) {
    // Tab moves on to the next control, as in the other text boxes.
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
}

void DisplayBox::set_bytes(std::string_view bytes) {
    assign_text(bytes_, bytes);
    shown_ = false;
    // What the user edited has been replaced by these bytes.
    document()->setModified(false);
}

void DisplayBox::append_record(std::string_view record) {
    if (document()->isModified()) {
        bytes_ = stored_form(toPlainText());  // the record follows what the user edited
    }
    bytes_ += "\r\n";
    bytes_ += record;
    shown_ = false;
    document()->setModified(false);
}

std::string DisplayBox::bytes() const {
    if (!document()->isModified()) {
        return bytes_;
    }
    return stored_form(toPlainText());
}

void DisplayBox::show_text() {
    if (shown_) {
        return;
    }
    shown_ = true;
    // One edit of the whole text rather than setPlainText's emptying and filling: the box's size
    // and its scroll bar change only when the new text's size does, which keeps a frame of a busy
    // line to a fraction of the cost. It then stands as setPlainText leaves it: at its start.
    QTextCursor all(document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(display_form(bytes_));
    all.endEditBlock();
    moveCursor(QTextCursor::Start);
    document()->setModified(false);
}

bool DisplayBox::event(QEvent* event) {
    if (is_input(event->type())) {
        show_text();
    }
    return QPlainTextEdit::event(event);
}

bool DisplayBox::viewportEvent(QEvent* event) {
    if (is_input(event->type())) {
        show_text();
    }
    return QPlainTextEdit::viewportEvent(event);
}

}  // namespace sorvanta
