// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

#include "serial/port_directory.h"

class QComboBox;

namespace sorvanta {

// The devices the port list offers after its fixed choices, kept as the devices come and go.
// An entry is a device only while its text is still exactly the device's item: an entry the
// user has edited is read by its trailing digits, as any typed entry.
class PortChoices {
  public:
    // Makes the box's items after its fixed choices (the items it had at the first offer) the
    // devices given, in their order. The entry is left as it stands, text, cursor and
    // selection; the device it stands for keeps its item as it is, even when that device has
    // gone meanwhile, so the user's choice is never taken away or renamed under their hands.
    void offer(QComboBox& box, const std::vector<PortDevice>& devices);

    // The device the box's entry stands for, if any.
    [[nodiscard]] std::optional<PortDevice> chosen(const QComboBox& box) const;

  private:
    // The item the entry stands for, if it is a device's.
    [[nodiscard]] int chosen_item(const QComboBox& box) const;

    int first_device_item_ = -1;
    std::vector<PortDevice> offered_;  // the items from first_device_item_ on, in order
};

}  // namespace sorvanta
