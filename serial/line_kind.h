// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// What a port's path leads to, told from its node and its device numbers before it is opened:
// only a serial line or the slave of a pseudo-terminal is an instrument's line. The rest is
// never opened as one (opening a device wakes its driver; a FIFO without a writer, or the
// program's own terminal taken raw, would hold or break what it is).
namespace sorvanta {

enum class LineKind {
    kLine,           // a tty line: a serial port, a USB adapter, a pseudo-terminal's slave
    kUnknownDevice,  // a character device whose driver the system does not name: the
                     // opening tells (a tty line or not)
    kMissing,        // nothing there, or it cannot be looked at: the opening says why
    kConsole,        // the system console's line
    kOwnTerminal,    // /dev/tty, or the terminal the program runs in by its own name
    kTerminalMaker,  // /dev/ptmx, which makes a new pseudo-terminal at each opening
    kOtherDevice,    // a character device of another driver (/dev/null is "mem")
    kBlockDevice,    // a disk
    kRegularFile,
    kFifo,
    kDirectory,
    kSocket,
};

struct LineLook {
    LineKind kind = LineKind::kMissing;
    dev_t device = 0;    // the device's numbers, for a character device
    std::string driver;  // kOtherDevice: its driver's name as sysfs gives it ("mem", "misc")

    friend bool operator==(const LineLook&, const LineLook&) = default;
};

// What path leads to, links followed; `root` is the top of the device tree ("/" for this
// machine; tests build trees of their own, with dev/, sys/ and proc/ side by side). Nothing is
// opened but the files that list the console.
[[nodiscard]] LineLook look_at_line(const std::string& path, const std::string& root = "/");
// The same for what fstat told of a descriptor already open.
[[nodiscard]] LineLook look_at_line(const struct stat& info, const std::string& root = "/");

// Whether a line of this kind may be opened as an instrument's: a line, a device the opening
// is to tell, or a path the opening is to fail on.
[[nodiscard]] constexpr bool may_open_as_line(LineKind kind) {
    return kind == LineKind::kLine || kind == LineKind::kUnknownDevice ||
           kind == LineKind::kMissing;
}

}  // namespace sorvanta
