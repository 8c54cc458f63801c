// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drive_list.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace sorvanta {

namespace {

// Finds the directories where file systems are mounted, offers them in a combo box and maps a path
// to the root that holds it. Rows and roots_ are filled together in the same order, so a row's
// index is also an index into roots_, which keeps the undecoded bytes. Paths match by whole
// components: "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2", because the byte after the root
// must be a slash or the end.
bool is_under(const std::string& path, const std::string& root) {
    if (root == "/") {
        return !path.empty() && path.front() == '/';
    }
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

std::vector<std::string> mounted_roots() {
    std::vector<std::string> roots{"/"};
    // mountedVolumes() leaves out the kernel's pseudo file systems. Files mounted over files
    // (a container's /etc/hosts) are no drives.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !QFileInfo(root).isDir()) {
            continue;
        }
        std::string bytes = QFile::encodeName(root).toStdString();
        // Covers "/", which is in the list from the start, and a directory that is mounted over
        // more than once.
        if (std::find(roots.begin(), roots.end(), bytes) == roots.end()) {
            roots.push_back(std::move(bytes));
        }
    }
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

std::string drive_of(const std::string& path, const std::vector<std::string>& roots) {
    std::string best = "/";
    for (const std::string& root : roots) {
        // Strictly longer wins, so among "/", "/home" and "/home/a" the path "/home/a/b" gives
        // "/home/a", whatever their order.
        if (is_under(path, root) && root.size() > best.size()) {
            best = root;
        }
    }
    return best;
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    set_roots(mounted_roots());
}

void DriveList::set_roots(const std::vector<std::string>& roots) {
    // Clearing and refilling moves the current index; without the blocker, handlers would run on a
    // half-filled list.
    const QSignalBlocker quiet(this);
    roots_ = roots;
    clear();
    for (const std::string& root : roots_) {
        addItem(QFile::decodeName(QByteArray::fromStdString(root)));
    }
}

std::string DriveList::drive() const {
    const int index = currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= roots_.size()) {
        return "/";
    }
    return roots_[static_cast<std::size_t>(index)];
}

void DriveList::set_drive(const std::string& path) {
    const std::string root = drive_of(path, roots_);
    const auto found = std::find(roots_.begin(), roots_.end(), root);
    // drive_of() can answer "/" when the given roots lack it; the selection then stays as it is.
    if (found != roots_.end()) {
        setCurrentIndex(static_cast<int>(found - roots_.begin()));
    }
}

}  // namespace sorvanta
