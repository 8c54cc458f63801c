// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <set>
#include <string>

namespace sorvanta {

// The kernel's console: the ttys it writes its messages to and may take logins on. Opening
// one as a data line would take the console's line, so the port never opens it, and the
// device list never offers it.
//
// `root` is the top of the device tree: "/" for this machine; tests build a tree of their own,
// with dev/, sys/ and proc/ side by side. Only names and links are looked at: nothing is
// opened but the two files that list the console.

// The kernel names of the console's ttys ("ttyS0", "tty0"): those of
// sys/class/tty/console/active, which may list several ("tty0 ttyS0"), and the first word of
// each line of proc/consoles ("ttyS0  -W- (EC p a)  4:64"). Empty when neither can be read.
[[nodiscard]] std::set<std::string> system_console_ttys(const std::string& root = "/");

// Whether device_path, followed through every symbolic link (a COM alias, a by-id link),
// leads to one of the console's ttys under root/dev, or to /dev/console itself. A path that
// leads nowhere is no console: opening it fails on its own.
[[nodiscard]] bool is_system_console(const std::string& device_path, const std::string& root = "/");

}  // namespace sorvanta
