// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/topic.h"

#include <unistd.h>

#include <climits>

namespace sorvanta {

namespace {

// Builds the texts that stand for a port and a host in a topic. fill_topic gets the port's short
// name from topic_port_name, passes it and the host through topic_level, and puts the results into
// the template. port_identity works apart from this and keeps the parts that the short name drops.
struct PortName {
    std::string operator()(const ComPort& com) const { return "COM" + std::to_string(com.number); }
    std::string operator()(const DevicePath& device) const {
        std::string_view path = device.path;
        // Without this, "/dev/ttyUSB0/" would give an empty name, as nothing follows its last
        // slash.
        while (path.size() > 1 && path.ends_with('/')) {
            path.remove_suffix(1);
        }
        const std::size_t slash = path.rfind('/');
        return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    std::string operator()(const NetworkAddress& address) const {
        return address.host + "_" + std::to_string(address.port);
    }
};

// Two devices in different directories may share a PortName; the whole path and the scheme keep
// them apart here.
struct PortIdentity {
    std::string operator()(const ComPort& com) const { return "COM" + std::to_string(com.number); }
    std::string operator()(const DevicePath& device) const { return device.path; }
    std::string operator()(const NetworkAddress& address) const {
        return address.scheme + "://" + address.host + ":" + std::to_string(address.port);
    }
};

}  // namespace

std::string topic_port_name(const PortLocation& port) {
    return std::visit(PortName{}, port);
}

std::string topic_level(std::string_view value) {
    std::string level(value);
    for (char& c : level) {
        if (c == '+' || c == '#' || c == '/' || c == '\0') {
            c = '_';
        }
    }
    return level;
}

std::string fill_topic(std::string_view topic_template, std::string_view host,
                       const PortLocation& port) {
    constexpr std::string_view kHost = "{host}";
    constexpr std::string_view kPort = "{port}";
    // Cleaned before they go in, so the template's own slashes survive: "a/{host}/{port}" with
    // "x/y" and COM3 gives "a/x_y/COM3".
    const std::string host_level = topic_level(host);
    const std::string port_level = topic_level(topic_port_name(port));
    std::string topic;
    // A single pass over the template: inserted text is not searched again, so a host called
    // "{port}" stays as it is.
    for (std::size_t i = 0; i < topic_template.size();) {
        const std::string_view rest = topic_template.substr(i);
        if (rest.starts_with(kHost)) {
            topic += host_level;
            i += kHost.size();
        } else if (rest.starts_with(kPort)) {
            topic += port_level;
            i += kPort.size();
        } else {
            topic += topic_template[i++];
        }
    }
    return topic;
}

std::string this_host_name() {
    // Zero-filled and one byte longer than gethostname is told, so the name is terminated even if
    // it was cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

std::string port_identity(const PortLocation& port) {
    return std::visit(PortIdentity{}, port);
}

}  // namespace sorvanta
