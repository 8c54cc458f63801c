// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

#include "serial/serial_port.h"
#include "session/acquisition_session.h"

namespace sorvanta::test {

// The serial line behind a session's port, for tests that reach what only a serial line has
// (its line counters, the config it was opened with): the session's port is a serial line while
// its settings name a COM number or a device path.
inline SerialPort& serial_port_of(AcquisitionSession& session) {
    auto* port = session.findChild<SerialPort*>(QStringLiteral("port"), Qt::FindDirectChildrenOnly);
    if (port == nullptr) {
        throw std::logic_error("the session's port is no serial line");
    }
    return *port;
}

}  // namespace sorvanta::test
