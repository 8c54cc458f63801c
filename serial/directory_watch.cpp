// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/directory_watch.h"

#include <QFileInfo>
#include <QString>

#include <utility>

namespace sorvanta {

namespace {

QString qt_path(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace

DirectoryWatch::DirectoryWatch(std::vector<std::string> directories, Ticker& ticker,
                               std::function<void()> changed)
    : directories_(std::move(directories)),
      changed_(std::move(changed)),
      settle_(ticker.make_timer([this] {
          settle_->stop();  // once for each burst
          settled();
      })) {
    // Not restarted by later changes: a directory that keeps changing is still told of.
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] {
        if (!settle_->active()) {
            settle_->start(kSettle);
        }
    });
    watch_those_present();
}

std::vector<std::string> DirectoryWatch::watched() const {
    std::vector<std::string> watched;
    for (const QString& path : watcher_.directories()) {
        watched.push_back(path.toStdString());
    }
    return watched;
}

void DirectoryWatch::watch_those_present() {
    // A directory removed is dropped by the watcher itself; one made again is taken up here.
    const QStringList watching = watcher_.directories();
    for (const std::string& directory : directories_) {
        const QString path = qt_path(directory);
        if (!watching.contains(path) && QFileInfo(path).isDir()) {
            watcher_.addPath(path);
        }
    }
}

void DirectoryWatch::settled() {
    watch_those_present();
    changed_();
}

}  // namespace sorvanta
