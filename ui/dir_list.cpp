// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dir_list.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

namespace sorvanta {

namespace {

// Lays a directory path out as an indented list and reopens it at whichever line is activated.
// set_path brings the path to normal form, has dir_entries turn it into ancestors followed by
// subdirectories, and adds an item for each. The item keeps its full path under kPathRole, which
// open_entry reads back for the next set_path.
constexpr int kPathRole = Qt::UserRole;

QString decoded(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Relative paths are resolved against the working directory, and "..", doubled and trailing
// slashes are removed from the text alone, without following symbolic links.
std::string normal_form(const std::string& path) {
    if (path.empty()) {
        return "/";
    }
    return encoded(QDir::cleanPath(QFileInfo(decoded(path)).absoluteFilePath()));
}

}  // namespace

std::vector<DirEntry> dir_entries(const std::string& open_path) {
    const std::string path = normal_form(open_path);
    std::vector<DirEntry> entries;

    entries.push_back(DirEntry{"/", 0, true, true});
    std::size_t start = 1;
    // For "/srv/data" this adds "/srv" at depth 1, then "/srv/data" at depth 2; for "/" it adds
    // nothing.
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        const std::string ancestor = path.substr(0, slash);
        entries.push_back(DirEntry{ancestor, static_cast<int>(entries.size()), true,
                                   QFileInfo(decoded(ancestor)).isDir()});
        start = slash + 1;
    }

    // Taken before any subdirectory is added, so they all sit one level below the open directory.
    const int depth = static_cast<int>(entries.size());
    const QDir open_dir(decoded(path));
    // Without QDir::Hidden in the filter, hidden directories are left out.
    const QStringList names =
        open_dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        entries.push_back(DirEntry{encoded(open_dir.filePath(name)), depth, false, true});
    }
    return entries;
}

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, &DirList::open_entry);
}

void DirList::set_path(const std::string& path) {
    path_ = normal_form(path);
    clear();

    const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QColor missing = palette().color(QPalette::Disabled, QPalette::Text);
    constexpr int kIndent = 2;

    for (const DirEntry& entry : dir_entries(path_)) {
        const QString name =
            entry.path == "/" ? QStringLiteral("/") : QFileInfo(decoded(entry.path)).fileName();
        auto* item = new QListWidgetItem(
            entry.open ? open_icon : closed_icon,
            QString(static_cast<qsizetype>(entry.depth) * kIndent, QLatin1Char(' ')) + name, this);
        item->setData(kPathRole, decoded(entry.path));
        if (!entry.exists) {
            item->setForeground(missing);
        }
        // Both sides are in normal form, so comparing the strings is enough to find the open
        // directory's line.
        if (entry.path == path_) {
            setCurrentItem(item);
        }
    }
}

void DirList::open_entry(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    // Refilling the list deletes the item whose signal is being delivered, so it waits until
    // the view has finished with it.
    const std::string path = encoded(item->data(kPathRole).toString());
    // With this as the context object, the queued call is dropped if the list is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, path] { set_path(path); }, Qt::QueuedConnection);
}

}  // namespace sorvanta
