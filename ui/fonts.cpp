// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <initializer_list>

namespace sorvanta {

namespace {

// Tries the names in the order given, so the caller's list is a preference order. Case is ignored,
// and the name returned is spelled as in the list, not as installed. An empty string means none is
// present; callers test for that.
QString first_present(const QStringList& installed, std::initializer_list<const char*> wanted) {
    for (const char* name : wanted) {
        QString family = QString::fromUtf8(name);
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return family;
        }
    }
    return {};
}

// Judges by name alone, matching a mark anywhere in it: "Noto Serif CJK JP" passes through
// "Serif".
bool looks_serif(const QString& family) {
    for (const char* mark : {"Mincho", "明朝", "Serif", "Ming"}) {
        if (family.contains(QString::fromUtf8(mark), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString sans_family() {
    const QStringList installed = QFontDatabase::families();
    if (QString family = first_present(installed, {"Tahoma", "DejaVu Sans"}); !family.isEmpty()) {
        return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString mincho_family() {
    const QStringList installed = QFontDatabase::families();
    // fontconfig may report IPAMincho under its Japanese name, depending on the locale.
    if (QString family = first_present(installed, {"ＭＳ 明朝", "MS Mincho", "IPAMincho", "IPA明朝",
                                                   "IPAexMincho", "IPAex明朝"});
        !family.isEmpty()) {
        return family;
    }
    // None of the known names is there, so the search narrows to families that can write Japanese
    // and takes the first with a serif-like name.
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QString& family : japanese) {
        if (looks_serif(family)) {
            return family;
        }
    }
    // A Japanese face of the wrong style still beats the desktop's font, which may lack the
    // characters.
    if (!japanese.isEmpty()) {
        return japanese.front();
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont sans_font(qreal points, bool bold) {
    QFont font(sans_family());
    // The hint guides Qt's substitution when the family itself cannot be matched.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont mincho_font(qreal points) {
    QFont font(mincho_family());
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    return font;
}

}  // namespace sorvanta
