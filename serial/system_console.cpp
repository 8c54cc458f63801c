// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/system_console.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace sorvanta {

namespace {

namespace fs = std::filesystem;

// Gathers the names of the console's ttys from two kernel lists into one set, then tells whether a
// path is the console by comparing resolved nodes, not spellings. Paths are built on the given
// root, an empty one standing for "/". A list that cannot be opened adds no names, and the other
// still counts.
fs::path base(const std::string& root) {
    return root.empty() ? fs::path("/") : fs::path(root);
}

// A kernel tty name is one path component; anything else names no node under dev.
bool is_tty_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Nullopt when the path or a link on its way leads nowhere, since canonical needs the target to
// exist.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    return target;
}

}  // namespace

std::set<std::string> system_console_ttys(const std::string& root) {
    std::set<std::string> ttys;
    {
        std::ifstream active(base(root) / "sys/class/tty/console/active");
        for (auto word = std::istream_iterator<std::string>(active);
             word != std::istream_iterator<std::string>(); ++word) {
            if (is_tty_name(*word)) {
                ttys.insert(*word);
            }
        }
    }
    std::ifstream consoles(base(root) / "proc/consoles");
    std::string line;
    while (std::getline(consoles, line)) {
        // A line without a blank is taken whole; an empty line or a leading blank gives an empty
        // name, which is_tty_name refuses.
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        if (is_tty_name(name)) {
            ttys.insert(name);
        }
    }
    return ttys;
}

bool is_system_console(const std::string& device_path, const std::string& root) {
    const std::optional<fs::path> device = resolved(device_path);
    if (!device) {
        return false;
    }
    const fs::path dev = base(root) / "dev";
    // The console device itself is the console whatever tty it writes to now.
    std::set<std::string> names = system_console_ttys(root);
    names.insert("console");
    for (const std::string& name : names) {
        // A listed name with no node under dev resolves to nullopt, which cannot equal device,
        // known here to hold a path.
        if (resolved(dev / name) == device) {
            return true;
        }
    }
    return false;
}

}  // namespace sorvanta
