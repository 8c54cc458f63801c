// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace sorvanta {

// One line of the directory list: a directory and how deep it sits.
struct DirEntry {
    std::string path;
    int depth = 0;
    bool open = false;  // the open directory or one of its ancestors
    bool exists = true;

    friend bool operator==(const DirEntry&, const DirEntry&) = default;
};

// The lines for an open directory: its ancestors from "/" down, the directory itself, then its
// subdirectories in name order. A directory that cannot be read lists no subdirectories.
[[nodiscard]] std::vector<DirEntry> dir_entries(const std::string& open_path);

// The directory list: shows the open directory's ancestors and its subdirectories; activating
// (double-clicking) a line opens that directory.
class DirList : public QListWidget {
    Q_OBJECT

  public:
    explicit DirList(QWidget* parent = nullptr);

    [[nodiscard]] const std::string& path() const { return path_; }
    // A directory that is gone stays the open one, so nothing is chosen behind the user's
    // back; its ancestors remain there to pick from.
    void set_path(const std::string& path);

  private:
    void open_entry(QListWidgetItem* item);

    std::string path_;
};

}  // namespace sorvanta
