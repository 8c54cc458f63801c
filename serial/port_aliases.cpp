// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_aliases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>

namespace sorvanta {

namespace {

namespace fs = std::filesystem;

std::string alias_path(const std::string& ports_dir, std::int16_t com_port) {
    return ports_dir + "/com" + std::to_string(com_port);
}

// The aliases comN in ports_dir by number.
std::map<std::int16_t, fs::path> aliases(const std::string& ports_dir) {
    // Ordered by number, so com_number_of, which returns the first match, gives the lowest one.
    std::map<std::int16_t, fs::path> found;
    std::error_code error;
    // With an error code passed in, a directory that is missing or cannot be opened gives an empty
    // loop instead of an exception, so no alias is found.
    for (const auto& entry : fs::directory_iterator(ports_dir, error)) {
        const std::string name = entry.path().filename().string();
        // Written as port_alias_path writes them: comN with no leading zero.
        if (name.size() < 4 || !name.starts_with("com") || name[3] < '1' || name[3] > '9') {
            continue;
        }
        const std::string_view digits = std::string_view(name).substr(3);
        int number = 0;
        const auto [end, bad] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole rest must be digits: com12x stops at the x, and a number too big for int sets
        // bad.
        if (bad != std::errc() || end != digits.data() + digits.size()) {
            continue;
        }
        // com40000 gets this far but does not fit a COM number; the bound keeps the cast from
        // changing the value.
        if (number > 0 && number <= std::numeric_limits<std::int16_t>::max()) {
            found.emplace(static_cast<std::int16_t>(number), entry.path());
        }
    }
    return found;
}

// stat follows links, so both paths are compared by the node they end at. A link that leads
// nowhere fails the call and matches nothing.
bool same_device(const fs::path& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Compares the text stored in the link without following it, so it can match even while the target
// is gone. An entry that is not a symlink gives an error and does not match.
bool names(const fs::path& alias, const std::string& target) {
    std::error_code error;
    const fs::path text = fs::read_symlink(alias, error);
    return !error && text == fs::path(target);
}

}  // namespace

std::optional<std::int16_t> com_number_of(const std::string& ports_dir,
                                          const SerialDevice& device) {
    const auto present = aliases(ports_dir);
    // An alias that names the by-id link follows the adapter; one that only reaches it today
    // (through the kernel's name, say) comes second.
    for (const auto& [number, alias] : present) {
        if (names(alias, device.path)) {
            return number;
        }
    }
    for (const auto& [number, alias] : present) {
        if (same_device(alias, device.path)) {
            return number;
        }
    }
    if (device.traditional_com) {
        struct stat st {};
        // lstat looks at the entry itself, so a broken link still occupies the number. A failure
        // other than ENOENT withholds the number too, as the name may be taken.
        if (::lstat(alias_path(ports_dir, *device.traditional_com).c_str(), &st) != 0 &&
            errno == ENOENT) {
            return device.traditional_com;
        }
    }
    return std::nullopt;
}

ComNumber give_com_number(const std::string& ports_dir, const SerialDevice& device) {
    if (const auto known = com_number_of(ports_dir, device)) {
        return {*known, 0};
    }
    if (ports_dir.empty()) {
        return {0, ENOENT};
    }
    std::error_code made;
    fs::create_directories(ports_dir, made);
    if (made) {
        return {0, made.value()};
    }
    // Counted in int: an int16_t could never exceed 32767, so the loop would not end when every
    // number is taken.
    for (int number = kFirstDeviceCom; number <= std::numeric_limits<std::int16_t>::max();
         ++number) {
        const auto com_port = static_cast<std::int16_t>(number);
        // symlink() never replaces what is there, so a name taken meanwhile is simply skipped.
        if (::symlink(device.path.c_str(), alias_path(ports_dir, com_port).c_str()) == 0) {
            return {com_port, 0};
        }
        // Only a taken name is worth another try; a failure such as a missing write permission
        // would meet the next number as well.
        if (errno != EEXIST) {
            return {0, errno};
        }
    }
    return {0, ENOSPC};
}

}  // namespace sorvanta
