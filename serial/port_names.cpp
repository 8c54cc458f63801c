// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <variant>

namespace sorvanta {

namespace {

// Builds paths from the environment and, for a COM number, one look at its alias.
// config_directory() feeds ports_directory(), which feeds port_alias_path(); an empty string from
// one makes the next empty too. Nothing is kept, so a changed variable or alias counts from the
// next call.
std::string absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

}  // namespace

std::string config_directory() {
    std::string config = absolute_env("XDG_CONFIG_HOME");
    if (config.empty()) {
        const std::string home = absolute_env("HOME");
        if (home.empty()) {
            return {};
        }
        config = home + "/.config";
    }
    return config + "/sorvanta";
}

std::string ports_directory() {
    const std::string config = config_directory();
    return config.empty() ? std::string() : config + "/ports";
}

std::string port_alias_path(std::int16_t com_port) {
    if (com_port < 1) {
        return {};
    }
    const std::string dir = ports_directory();
    if (dir.empty()) {
        return {};
    }
    return dir + "/com" + std::to_string(com_port);
}

std::string port_device_path(std::int16_t com_port, const std::string& device_root) {
    if (com_port < 1) {
        return {};
    }
    std::string alias = port_alias_path(com_port);
    if (!alias.empty()) {
        // lstat looks at the link itself: stat would report ENOENT for a broken link, and the
        // number would fall through to the traditional device. errno is read only after lstat has
        // failed.
        struct stat st {};
        // Only "nothing there" falls through to the device: an alias directory we may not
        // read fails as itself instead of quietly opening some other line.
        if (::lstat(alias.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
            return alias;
        }
    }
    // Trailing slashes go so that the join adds just one: "/" becomes empty and COM1 gives
    // "/dev/ttyS0", while "/tmp/tree/" gives "/tmp/tree/dev/ttyS0".
    std::string dev = device_root;
    while (!dev.empty() && dev.back() == '/') {
        dev.pop_back();
    }
    return dev + "/dev/ttyS" + std::to_string(com_port - 1);
}

std::string device_path(const PortLocation& port, const std::string& device_root) {
    if (const auto* com = std::get_if<ComPort>(&port)) {
        return port_device_path(com->number, device_root);
    }
    if (const auto* device = std::get_if<DevicePath>(&port)) {
        return device->path;
    }
    return {};
}

}  // namespace sorvanta
