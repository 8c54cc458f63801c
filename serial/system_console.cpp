// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/system_console.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>

namespace sorvanta {

namespace {

namespace fs = std::filesystem;

// An empty root becomes "/"; otherwise the relative names joined on later, such as
// "proc/consoles", would be looked up from the working directory.
fs::path base(const std::string& root) {
    return root.empty() ? fs::path("/") : fs::path(root);
}

// A kernel tty name is one path component; anything else names no node under dev.
bool is_tty_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// "4:64", as sysfs and /proc/consoles write a device's numbers.
std::optional<dev_t> device_numbers(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    unsigned major_number = 0;
    unsigned minor_number = 0;
    const std::string_view major_text = text.substr(0, colon);
    const std::string_view minor_text = text.substr(colon + 1);
    const auto major_read =
        std::from_chars(major_text.data(), major_text.data() + major_text.size(), major_number);
    const auto minor_read =
        std::from_chars(minor_text.data(), minor_text.data() + minor_text.size(), minor_number);
    // from_chars stops without an error at the first character that is no digit, so the end
    // pointers are checked as well: "4:64" gives 4 and 64, while "4:64x" gives nothing. A number
    // too large for unsigned fails through ec.
    if (major_text.empty() || minor_text.empty() || major_read.ec != std::errc() ||
        major_read.ptr != major_text.data() + major_text.size() || minor_read.ec != std::errc() ||
        minor_read.ptr != minor_text.data() + minor_text.size()) {
        return std::nullopt;
    }
    return makedev(major_number, minor_number);
}

// stat follows symbolic links, so an alias yields the numbers of the node it leads to. A missing
// path or another kind of file yields nullopt.
std::optional<dev_t> character_device_at(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
        return std::nullopt;
    }
    return info.st_rdev;
}

}  // namespace

std::set<std::string> system_console_ttys(const std::string& root) {
    std::set<std::string> ttys;
    {
        // A file that cannot be opened yields no words, so the loop is skipped and proc/consoles
        // alone fills the set.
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
        // Without a blank, find_first_of returns npos and the whole line is the name; an empty
        // line gives an empty name, which is_tty_name refuses.
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        if (is_tty_name(name)) {
            ttys.insert(name);
        }
    }
    return ttys;
}

std::set<dev_t> system_console_devices(const std::string& root) {
    // The console device itself is the console whatever tty it writes to now.
    std::set<dev_t> devices{makedev(5, 1)};
    const fs::path top = base(root);
    for (const std::string& name : system_console_ttys(root)) {
        std::ifstream numbers(top / "sys/class/tty" / name / "dev");
        std::string text;
        if (numbers >> text) {
            if (const auto device = device_numbers(text)) {
                devices.insert(*device);
            }
        }
        // Where sysfs does not tell (a tree without it), the node of that name does.
        if (const auto device = character_device_at(top / "dev" / name)) {
            // The node is looked at even when sysfs gave numbers; if the two differ, both count as
            // the console's.
            devices.insert(*device);
        }
    }
    // The last word of a line of /proc/consoles is the tty's numbers, when it has any.
    std::ifstream consoles(top / "proc/consoles");
    std::string line;
    while (std::getline(consoles, line)) {
        std::istringstream words(line);
        std::string word;
        std::string last;
        while (words >> word) {
            last = word;
        }
        // For "ttyS0  -W- (EC p a)  4:64" the last word is "4:64". A line without numbers ends in
        // a word such as "a)", which has no colon and adds nothing.
        if (const auto device = device_numbers(last)) {
            devices.insert(*device);
        }
    }
    if (const auto device = character_device_at(top / "dev/console")) {
        devices.insert(*device);
    }
    return devices;
}

bool is_system_console(const std::string& device_path, const std::string& root) {
    const std::optional<dev_t> device = character_device_at(device_path);
    // Numbers are compared, not names, so a differently named node for 4:64 still matches. The
    // lists are read anew at each call, and only once device_path has proved to be a character
    // device.
    return device && system_console_devices(root).contains(*device);
}

}  // namespace sorvanta
