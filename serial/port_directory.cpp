// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_directory.h"

#include <QChar>
#include <QString>

#include <utility>

#include "core/texts.h"
#include "serial/port_aliases.h"
#include "serial/port_names.h"
#include "serial/serial_devices.h"

namespace sorvanta {

namespace {

// Joins the device scan with the COM aliases: devices() makes the rows of a port list, and
// com_number() takes one row back to find or make its alias. Neither keeps a result, so each call
// looks at the tree and the aliases anew. Names pass through one_line_name() before they reach a
// row.
SerialDevice serial_device(const PortDevice& device) {
    return {device.path, device.name, device.traditional_com};
}

}  // namespace

PortDirectory::PortDirectory(std::string device_root, CharacterDeviceTest is_device)
    : device_root_(std::move(device_root)),
      is_device_(is_device != nullptr ? is_device : is_character_device) {}

std::vector<PortDevice> PortDirectory::devices() const {
    const std::string ports_dir = ports_directory();
    std::vector<PortDevice> devices;
    for (const SerialDevice& found : present_serial_devices(device_root_, is_device_)) {
        PortDevice device{found.path, one_line_name(found.name), {}, found.traditional_com};
        const auto number = com_number_of(ports_dir, found);
        device.entry = number ? text::numbered_device_choice(*number, device.name) : device.name;
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<std::string> PortDirectory::watched_directories() const {
    return serial_device_directories(device_root_);
}

std::optional<std::int16_t> PortDirectory::com_number(const PortDevice& device,
                                                      std::optional<Message>& failure) const {
    const ComNumber number = give_com_number(ports_directory(), serial_device(device));
    // 0 means no number and must leave as nullopt: with_com_number() falls back to its start value
    // only on an empty optional. On success failure is left untouched, so an earlier message stays
    // in it.
    if (number.com_port == 0) {
        failure = Message(text::no_com_number(device.name, number.error));
        return std::nullopt;
    }
    return number.com_port;
}

std::string one_line_name(std::string_view name) {
    // Decoding already turns every invalid byte into U+FFFD.
    const QString shown = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QString stand_in =
        QString::fromUtf8(text::kControlCharacterShown.data(),
                          static_cast<qsizetype>(text::kControlCharacterShown.size()));
    QString one_line;
    one_line.reserve(shown.size());
    for (const QChar c : shown) {
        // Qt's item views draw a line feed, and both separators, as a line break.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            one_line += stand_in;
        } else {
            one_line += c;
        }
    }
    return one_line.toUtf8().toStdString();
}

}  // namespace sorvanta
