// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

namespace sorvanta {

// The root directories of the mounted file systems that hold directories, "/" first and the
// others in name order.
[[nodiscard]] std::vector<std::string> mounted_roots();

// The root among roots that holds path: the longest one that is path itself or one of its
// ancestors. "/" when none is.
[[nodiscard]] std::string drive_of(const std::string& path, const std::vector<std::string>& roots);

// The drive list: one entry per mounted file system, by its root path.
class DriveList : public QComboBox {
    Q_OBJECT

  public:
    explicit DriveList(QWidget* parent = nullptr);

    // Offers these roots instead of the mounted ones.
    void set_roots(const std::vector<std::string>& roots);

    [[nodiscard]] std::string drive() const;
    // Selects the drive that holds path.
    void set_drive(const std::string& path);

  private:
    std::vector<std::string> roots_;
};

}  // namespace sorvanta
