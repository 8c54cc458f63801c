#include "ui/display_box.h"

#include <QTextDocument>

namespace sorvanta {

QString display_form(const std::string& bytes) {
    // fromUtf8 shows every invalid sequence as U+FFFD.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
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

void DisplayBox::set_bytes(const std::string& bytes) {
    setPlainText(display_form(bytes));
    document()->setModified(false);
    last_set_ = bytes;
}

std::string DisplayBox::bytes() const {
    if (!document()->isModified()) {
        return last_set_;
    }
    return stored_form(toPlainText());
}

}  // namespace sorvanta
