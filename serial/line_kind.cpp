// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/line_kind.h"

#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "serial/system_console.h"

namespace sorvanta {

namespace {

namespace fs = std::filesystem;

// The kernel's fixed numbers: /dev/tty, /dev/ptmx, and the majors of the slaves of UNIX 98
// pseudo-terminals, which sysfs does not list.
const dev_t kControllingTerminal = makedev(5, 0);
const dev_t kTerminalMultiplexer = makedev(5, 2);
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kPtySlaveMajors = 8;

// The terminal this process runs in, by its numbers: /proc/self/stat's tty_nr.
std::optional<dev_t> own_terminal() {
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process's name, in brackets, may hold anything: the fields after it are counted.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    long long parent = 0;
    long long group = 0;
    long long session = 0;
    long long terminal = 0;
    if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0) {
        return std::nullopt;
    }
    const auto encoded = static_cast<unsigned long long>(terminal);
    return makedev(static_cast<unsigned>((encoded >> 8) & 0xfff),
                   static_cast<unsigned>((encoded & 0xff) | ((encoded >> 12) & 0xfff00)));
}

// The name of the subsystem sysfs files the character device under ("tty", "mem"); empty when
// it has no entry there.
std::string subsystem_of(dev_t device, const std::string& root) {
    const fs::path entry = (root.empty() ? fs::path("/") : fs::path(root)) / "sys/dev/char" /
                           (std::to_string(major(device)) + ":" + std::to_string(minor(device))) /
                           "subsystem";
    std::error_code error;
    const fs::path subsystem = fs::read_symlink(entry, error);
    return error ? std::string() : subsystem.filename().string();
}

}  // namespace

LineLook look_at_line(const std::string& path, const std::string& root) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return look_at_line(info, root);
}

LineLook look_at_line(const struct stat& info, const std::string& root) {
    if (S_ISREG(info.st_mode)) {
        return {LineKind::kRegularFile, 0, {}};
    }
    if (S_ISFIFO(info.st_mode)) {
        return {LineKind::kFifo, 0, {}};
    }
    if (S_ISDIR(info.st_mode)) {
        return {LineKind::kDirectory, 0, {}};
    }
    if (S_ISSOCK(info.st_mode)) {
        return {LineKind::kSocket, 0, {}};
    }
    if (S_ISBLK(info.st_mode)) {
        return {LineKind::kBlockDevice, 0, {}};
    }
    if (!S_ISCHR(info.st_mode)) {
        return {};
    }
    const dev_t device = info.st_rdev;
    if (system_console_devices(root).contains(device)) {
        return {LineKind::kConsole, device, {}};
    }
    if (device == kControllingTerminal || device == own_terminal()) {
        return {LineKind::kOwnTerminal, device, {}};
    }
    if (device == kTerminalMultiplexer) {
        return {LineKind::kTerminalMaker, device, {}};
    }
    if (major(device) >= kFirstPtySlaveMajor &&
        major(device) < kFirstPtySlaveMajor + kPtySlaveMajors) {
        return {LineKind::kLine, device, {}};
    }
    std::string driver = subsystem_of(device, root);
    if (driver.empty()) {
        return {LineKind::kUnknownDevice, device, {}};
    }
    if (driver == "tty") {
        return {LineKind::kLine, device, {}};
    }
    return {LineKind::kOtherDevice, device, std::move(driver)};
}

}  // namespace sorvanta
