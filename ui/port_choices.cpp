#include "ui/port_choices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>

#include "acquisition/texts.h"
#include "serial/port_aliases.h"

namespace sorvanta {

namespace {

// Item data of a device's entry: its place in the list of devices offered.
constexpr int kDeviceRole = Qt::UserRole + 1;

QString shown(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

std::string device_choice_text(const SerialDevice& device, const std::string& ports_dir) {
    if (const auto number = com_number_of(ports_dir, device)) {
        return "COM" + std::to_string(*number) + ": " + device.name;
    }
    return device.name;
}

void PortChoices::offer(QComboBox& box, const std::string& device_root,
                        const std::string& ports_dir) {
    devices_ = present_serial_devices(device_root);
    int widest = 0;
    const QFontMetrics metrics(box.view()->font());
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const QString text = shown(device_choice_text(devices_[i], ports_dir));
        box.addItem(text, QVariant());
        box.setItemData(box.count() - 1, static_cast<int>(i), kDeviceRole);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // The box keeps its layout width; only the list that drops down is as wide as the names.
    if (widest > 0) {
        const int frame = 2 * box.view()->frameWidth() +
                          box.style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                          box.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) * 4;
        box.view()->setMinimumWidth(widest + frame);
    }
}

std::optional<SerialDevice> PortChoices::chosen(const QComboBox& box) const {
    const int index = box.findText(box.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        return std::nullopt;
    }
    bool ok = false;
    const int device = box.itemData(index, kDeviceRole).toInt(&ok);
    if (!ok || device < 0 || static_cast<std::size_t>(device) >= devices_.size()) {
        return std::nullopt;
    }
    return devices_[static_cast<std::size_t>(device)];
}

std::string port_entry_at_close(const std::string& entry, const std::optional<SerialDevice>& device,
                                const std::string& ports_dir, WindowOps& window) {
    if (!device) {
        return entry;
    }
    const ComNumber number = give_com_number(ports_dir, *device);
    if (number.com_port == 0) {
        window.message_box(text::no_com_number(device->name, number.error));
        return {};
    }
    return "COM" + std::to_string(number.com_port);
}

}  // namespace sorvanta
