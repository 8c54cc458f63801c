// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/device_facts.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace sorvanta {

namespace {

namespace fs = std::filesystem;

// The same device: a character device by its number, whichever node reaches it; anything else
// (a file in a test's tree) by its inode.
bool same_device(const struct stat& a, const struct stat& b) {
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) {
        return a.st_rdev == b.st_rdev;
    }
    // Inode numbers are unique only within one file system, so st_dev has to match as well.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes a name only if the whole of it is a positive number that fits an int: "123" gives 123,
// while "12a" stops before its end and "self", "0" and "-5" are refused too. This picks the
// process directories out of the other entries of proc.
std::optional<int> pid_of(const std::string& name) {
    int pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// The entries of a directory by name, or none when it cannot be read; entries that vanish
// meanwhile (a process ending) never throw.
std::vector<std::string> entries_of(const fs::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // Both the constructor and increment report through error instead of throwing; a failure
    // midway ends the loop and keeps the names read so far.
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

bool holds(const fs::path& fds, const struct stat& device) {
    // An fd directory that cannot be read lists as empty, so such a process counts as not holding
    // the device.
    for (const std::string& fd : entries_of(fds)) {
        struct stat open {};
        // stat follows the descriptor's link to what is open, whatever name it was opened by.
        if (::stat((fds / fd).c_str(), &open) == 0 && same_device(open, device)) {
            return true;
        }
    }
    return false;
}

std::string process_name(const fs::path& process) {
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

std::string device_target(const std::string& path) {
    std::error_code error;
    // canonical needs every step of the path to exist, so a link whose device is gone fails here
    // and is read by itself below.
    const fs::path device = fs::canonical(path, error);
    if (!error) {
        return device.string();
    }
    fs::path target = fs::read_symlink(path, error);
    if (error) {
        return path;
    }
    if (target.is_relative()) {
        // A relative target counts from the link's own directory: /dev/serial/by-id/x pointing to
        // ../../ttyUSB0 becomes /dev/ttyUSB0 after lexically_normal, which works on the text alone
        // and needs no existing file.
        target = fs::path(path).parent_path() / target;
    }
    return target.lexically_normal().string();
}

std::string device_group(const std::string& device) {
    struct stat info {};
    if (device.empty() || ::stat(device.c_str(), &info) != 0) {
        return {};
    }
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf gives only a starting size, or -1 when it has none; from 1024 the loop below goes to
    // 2048, 4096 and so on while getgrgid_r answers ERANGE.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1024));
    group entry{};
    group* found = nullptr;
    int failure = 0;
    while ((failure = ::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found)) ==
           ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // An unknown group is no failure: the call returns 0 and leaves found null, and the number is
    // used instead. The name lies in buffer, so it is returned as a copy.
    if (failure == 0 && found != nullptr && found->gr_name != nullptr && found->gr_name[0] != 0) {
        return found->gr_name;
    }
    return std::to_string(info.st_gid);
}

std::optional<DeviceHolder> device_holder(const std::string& proc, const std::string& device) {
    struct stat wanted {};
    if (device.empty() || ::stat(device.c_str(), &wanted) != 0) {
        return std::nullopt;
    }
    std::vector<int> pids;
    for (const std::string& name : entries_of(proc)) {
        if (const auto pid = pid_of(name)) {
            pids.push_back(*pid);
        }
    }
    // Directory order is not fixed; sorting as numbers makes the holder with the lowest pid the
    // answer, 9 before 10.
    std::sort(pids.begin(), pids.end());
    for (const int pid : pids) {
        const fs::path process = fs::path(proc) / std::to_string(pid);
        if (holds(process / "fd", wanted)) {
            return DeviceHolder{pid, process_name(process)};
        }
    }
    return std::nullopt;
}

}  // namespace sorvanta
