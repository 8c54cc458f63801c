#pragma once

#include <optional>
#include <string>
#include <vector>

#include "acquisition/window_ops.h"
#include "serial/serial_devices.h"

class QComboBox;

namespace sorvanta {

// The port list's entry for a device: its readable name, after "COMn: " when a number already
// reaches it.
[[nodiscard]] std::string device_choice_text(const SerialDevice& device,
                                             const std::string& ports_dir);

// The devices the port list offers after its fixed choices. Each item keeps its device, so an
// entry is that device only while its text is still exactly the item's: an entry the user
// has edited is read by its trailing digits, as any typed entry.
class PortChoices {
  public:
    // Adds an item per device present under device_root to box, after the items it has.
    void offer(QComboBox& box, const std::string& device_root, const std::string& ports_dir);

    // The device the box's entry stands for, if any.
    [[nodiscard]] std::optional<SerialDevice> chosen(const QComboBox& box) const;

  private:
    std::vector<SerialDevice> devices_;
};

// The port entry to store at Close: for a chosen device "COMn", its number given (an alias
// made) now; otherwise the entry as it stands. When no number can be given, the user is told
// and the entry is emptied, so the port stays as it was.
[[nodiscard]] std::string port_entry_at_close(const std::string& entry,
                                              const std::optional<SerialDevice>& device,
                                              const std::string& ports_dir, WindowOps& window);

}  // namespace sorvanta
