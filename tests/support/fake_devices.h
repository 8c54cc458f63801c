// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// A /dev, /sys and /proc of our own in a temporary directory, for the device list and the
// console: device nodes are character devices with /dev/null's numbers (nothing opens them) or
// links to a line a test opens, by-id entries real symbolic links as udev makes them. Where the
// system refuses to make device nodes (not root), the nodes are FIFOs and device_test() counts
// FIFOs as devices too; tests hand it on wherever the tree is looked at, so they show the same
// either way.
class FakeDevices {
  public:
    using DeviceTest = bool (*)(const std::string& path);

    FakeDevices();

    [[nodiscard]] const std::string& root() const { return dir_.path(); }
    [[nodiscard]] std::string dev(const std::string& name) const;
    [[nodiscard]] std::string by_id(const std::string& link) const;
    // How the list names a device without a by-id name: by its node under /dev, as on the
    // machine it stands for.
    [[nodiscard]] static std::string shown(const std::string& name) { return machine_node(name); }
    // The node of that name on the machine itself, outside this tree (nothing opens it).
    [[nodiscard]] static std::string machine_node(const std::string& name) {
        return "/dev/" + name;
    }
    // What tells this tree's device nodes: the system's own test where they are character
    // devices.
    [[nodiscard]] static DeviceTest device_test();

    // dev/<name>, a device node.
    void add_node(const std::string& name);
    // dev/<name>, a plain file where a device would be.
    void add_file(const std::string& name);
    // dev/serial/by-id/<link> -> ../../<name>, relative as udev writes it.
    void add_by_id(const std::string& link, const std::string& name);
    // dev/<name> and sys/class/tty/<name>/type; type "0" is a port with no UART behind it.
    void add_uart(const std::string& name, const std::string& type);
    // dev/<name> -> target: a node that stands for a line a test can really open (the slave of
    // a pseudo-terminal).
    void link_node(const std::string& name, const std::string& target);
    // sys/class/tty/console/active.
    void set_console(const std::string& ttys);
    // proc/consoles, as the kernel lists its consoles there, one line each.
    void set_proc_consoles(const std::string& lines);
    // Takes dev/<name> away, as the kernel does when the device goes.
    void remove_node(const std::string& name);
    // Takes dev/serial/by-id/<link> away, as udev does when the adapter goes.
    void remove_by_id(const std::string& link);

  private:
    TempDir dir_;
};

}  // namespace sorvanta::test
