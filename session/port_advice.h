// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "serial/device_facts.h"
#include "serial/line_kind.h"

namespace sorvanta {

// What the port's box says below "Error : <COMn> N", and what it is made from.
struct PortFacts {
    std::int16_t com_port = 1;
    int failure = 0;
    std::string device;  // what the COM number leads to; empty when the number names no port
    std::string alias;   // the link it leads through, when it has one
    std::string group;   // the device's group, for 13
    std::optional<DeviceHolder> holder;  // the process that has the device open, for 16
    bool console = false;                // the device is the system console's line, for 16
    LineLook line;                       // what the device is, for 19
    std::vector<std::string> present;    // the serial devices present, as the port list names them
    std::string speed;                   // the speed text the line was given, for 22
    LineFormat line_format;              // and its format

    friend bool operator==(const PortFacts&, const PortFacts&) = default;
};

// In plain words: the device the COM number led to and what the failure means there: 13 whose
// group to join and how; 2 that nothing stands there, and the serial devices that do; 16 which
// program holds it, or that it is the console's; 19 what it is instead of a serial line (the
// program's own terminal, a regular file); 22 the speed and format the line did not take.
[[nodiscard]] std::string port_setup_advice(const PortFacts& facts);

// In plain words, for a device server's address whose opening failed with `failure`: 2 that the
// name does not resolve, 111 that nothing takes connections there, 110 that it did not answer,
// 113 (or 101) that the network does not reach it, 93 that it takes no COM-port control (and
// tcp:// for a server that sends the bytes as they are), 22 the speed and format it did not take
// (from the settings).
[[nodiscard]] std::string network_port_advice(const NetworkAddress& address, int failure,
                                              const Settings& settings);

// Where the system's facts are read: "/" holds dev/ and sys/ for the devices present, `proc`
// is /proc. Tests build trees of their own.
struct SystemRoots {
    std::string root = "/";
    std::string proc = "/proc";
};

// The facts for a port whose set-up from `settings` failed with `failure`, gathered from the
// system: only those that this failure's advice tells (on 16 alone: whether the device is the
// system console, else the process that holds it).
[[nodiscard]] PortFacts port_facts(const Settings& settings, int failure,
                                   const SystemRoots& roots = {});

// For a port given by its device path, which needs no "leads to": what the device is when it is
// no serial line (19) or the system console's (16), as port_setup_advice tells it ("/dev/tty is
// the program's own terminal, not an instrument: ..."); empty for any other failure.
[[nodiscard]] std::string device_path_advice(const std::string& device, int failure,
                                             const SystemRoots& roots = {});

}  // namespace sorvanta
