// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ticker.h"

namespace sorvanta {

// Tells when entries come or go in any of some directories, through the kernel's notifications
// (inotify), never by polling. A directory that does not exist yet is watched from the moment it
// appears, as long as its parent is among the directories, listed before it: /dev/serial/by-id
// appears with the first USB adapter. A burst of changes (udev makes a node, then its links) is
// told once, at most kSettle after its first change; `changed` looks at the directories itself,
// after they are all watched again, so nothing that happens meanwhile is missed; the ticker
// times it, and must outlive the watch. Needs a QCoreApplication and lives on its thread.
class DirectoryWatch {
  public:
    static constexpr std::chrono::milliseconds kSettle{250};

    DirectoryWatch(std::vector<std::string> directories, Ticker& ticker,
                   std::function<void()> changed);
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // The directories watched now: those of the list that exist.
    [[nodiscard]] std::vector<std::string> watched() const;

  private:
    void watch_those_present();
    void settled();

    std::vector<std::string> directories_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
    std::unique_ptr<Timer> settle_;
};

}  // namespace sorvanta
