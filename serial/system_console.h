// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <set>
#include <string>

namespace sorvanta {

// The kernel's console: the ttys it writes its messages to and may take logins on. Opening
// one as a data line would take the console's line, so the port never opens it, and the
// device list never offers it.
//
// `root` is the top of the device tree: "/" for this machine; tests build a tree of their own,
// with dev/, sys/ and proc/ side by side. Only names, links and device numbers are looked at:
// nothing is opened but the files that list the console and its numbers.

// The kernel names of the console's ttys ("ttyS0", "tty0"): those of
// sys/class/tty/console/active, which may list several ("tty0 ttyS0"), and the first word of
// each line of proc/consoles ("ttyS0  -W- (EC p a)  4:64"). Empty when neither can be read.
[[nodiscard]] std::set<std::string> system_console_ttys(const std::string& root = "/");

// The device numbers of the console's ttys: those sys/class/tty/<name>/dev gives for each of
// system_console_ttys, those proc/consoles lists ("4:64"), those of the nodes of those names
// under dev (where sysfs does not tell), and those of /dev/console itself (5:1).
[[nodiscard]] std::set<dev_t> system_console_devices(const std::string& root = "/");

// Whether device_path, followed through every symbolic link (a COM alias, a by-id link), is a
// character device with the numbers of one of the console's ttys, whatever its name and
// wherever its node stands. A path that leads nowhere is no console: opening it fails on its
// own.
[[nodiscard]] bool is_system_console(const std::string& device_path, const std::string& root = "/");

}  // namespace sorvanta
