// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/session_port.h"

#include <utility>
#include <variant>

#include "net/network_port.h"
#include "serial/port_names.h"
#include "serial/serial_port.h"

namespace sorvanta {

// Puts one lasting Port in front of a replaceable line, serial or network, chosen by the location.
// open() builds a new line through make_port only when the kind changes; otherwise the same object
// is opened again. kind_ must match what line_ holds, and listener_ is kept here so that it
// outlasts a replacement.
PortKind port_kind(const PortLocation& where) {
    return std::holds_alternative<NetworkAddress>(where) ? PortKind::kNetwork : PortKind::kSerial;
}

std::unique_ptr<Port> make_port(PortKind kind, Ticker& ticker, Clock clock, QObject* owner) {
    std::unique_ptr<Port> port;
    // Holds the QObject side of the new port, taken before the move leaves the typed pointer
    // empty.
    QObject* object = nullptr;
    if (kind == PortKind::kNetwork) {
        auto network = std::make_unique<NetworkPort>(ticker, std::move(clock), owner);
        object = network.get();
        port = std::move(network);
    } else {
        auto serial = std::make_unique<SerialPort>(ticker, std::move(clock), owner);
        object = serial.get();
        port = std::move(serial);
    }
    object->setObjectName(QStringLiteral("port"));
    return port;
}

SessionPort::SessionPort(Ticker& ticker, Clock clock, QObject* owner, const PortLocation& first)
    : ticker_(ticker),
      clock_(std::move(clock)),
      owner_(owner),
      kind_(port_kind(first)),
      line_(make_port(kind_, ticker_, clock_, owner_)) {}

PortError SessionPort::open(const PortConfig& config) {
    config_ = config;
    if (const PortKind kind = port_kind(config.where); kind != kind_) {
        // Nothing of the old line is wanted: an opening discards what waits anyway.
        line_->set_listener(nullptr);
        // The new line is constructed before the assignment destroys the old one, so the old one
        // is closed first.
        line_->close();
        line_ = make_port(kind, ticker_, clock_, owner_);
        kind_ = kind;
        // Attached before the opening below, so that what the new line tells during open() is
        // heard.
        line_->set_listener(listener_);
    }
    return line_->open(config);
}

void SessionPort::set_listener(PortListener* listener) {
    listener_ = listener;
    line_->set_listener(listener);
}

std::string SessionPort::device_of(const PortLocation& location) const {
    if (port_kind(location) == PortKind::kNetwork) {
        return {};
    }
    // The line may be a network one while the location is serial; the general device_path answers
    // then.
    if (const auto* serial = dynamic_cast<const SerialPort*>(line_.get())) {
        return serial->device_of(location);  // under the device root it was given
    }
    return device_path(location);
}

PortError SessionPort::failure() const {
    if (const auto* network = dynamic_cast<const NetworkPort*>(line_.get())) {
        return network->failure();
    }
    // A serial line's failure was already returned by open(), so there is none to tell here.
    return {};
}

bool SessionPort::reached() const {
    if (const auto* network = dynamic_cast<const NetworkPort*>(line_.get())) {
        return network->reached();
    }
    // A serial line's opening fails within open(): any line it tells of was up.
    return true;
}

}  // namespace sorvanta
