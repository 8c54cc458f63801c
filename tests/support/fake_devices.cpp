// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_devices.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "serial/serial_devices.h"

namespace sorvanta::test {

namespace fs = std::filesystem;

namespace {

// Whether this process may make device nodes; asked once, in a directory of its own.
bool can_make_nodes() {
    // A function-local static runs its initialiser on the first call and keeps the answer for the
    // rest of the process, so add_node() and device_test() cannot disagree halfway through a run.
    static const bool can = [] {
        const TempDir probe;
        const std::string node = probe.file("null");
        return ::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }();
    return can;
}

// stat() follows links, so a by-id link or a link_node() entry is judged by what it leads to. A
// dangling link makes stat() fail and is no device.
bool is_device_or_fifo(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

}  // namespace

FakeDevices::FakeDevices() {
    fs::create_directories(dir_.file("dev"));
    // set_console() writes its file without making directories, so the console directory has to
    // exist from the start; dev and proc/consoles get theirs elsewhere.
    fs::create_directories(dir_.file("sys/class/tty/console"));
}

FakeDevices::DeviceTest FakeDevices::device_test() {
    // Asks the same cached question as add_node(), so the test handed out matches the kind of node
    // that was made.
    return can_make_nodes() ? is_character_device : is_device_or_fifo;
}

std::string FakeDevices::dev(const std::string& name) const {
    return dir_.file("dev/" + name);
}

std::string FakeDevices::by_id(const std::string& link) const {
    return dir_.file("dev/serial/by-id/" + link);
}

void FakeDevices::add_node(const std::string& name) {
    const std::string node = dev(name);
    // /dev/null's numbers: should anything open it after all, nothing happens.
    const int made = can_make_nodes() ? ::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3))
                                      : ::mkfifo(node.c_str(), 0600);
    // A name that is already taken fails too (EEXIST), so adding the same node twice throws.
    if (made != 0) {
        throw std::runtime_error("cannot make " + node + ": " + std::strerror(errno));
    }
}

void FakeDevices::add_file(const std::string& name) {
    write_file(dev(name), "");
}

void FakeDevices::add_by_id(const std::string& link, const std::string& name) {
    fs::create_directories(dir_.file("dev/serial/by-id"));
    // The link is resolved from dev/serial/by-id, so ../../ttyUSB0 leads to dev/ttyUSB0. The node
    // need not exist yet.
    fs::create_symlink("../../" + name, by_id(link));
}

void FakeDevices::add_uart(const std::string& name, const std::string& type) {
    add_node(name);
    fs::create_directories(dir_.file("sys/class/tty/" + name));
    write_file(dir_.file("sys/class/tty/" + name + "/type"), type + "\n");
}

void FakeDevices::link_node(const std::string& name, const std::string& target) {
    fs::create_symlink(target, dev(name));
}

void FakeDevices::set_console(const std::string& ttys) {
    write_file(dir_.file("sys/class/tty/console/active"), ttys + "\n");
}

void FakeDevices::set_proc_consoles(const std::string& lines) {
    fs::create_directories(dir_.file("proc"));
    write_file(dir_.file("proc/consoles"), lines);
}

void FakeDevices::remove_node(const std::string& name) {
    // Removes the entry itself: for a link_node() name the link goes and its target stays. A
    // missing name is no error.
    fs::remove(dev(name));
}

void FakeDevices::remove_by_id(const std::string& link) {
    fs::remove(by_id(link));
}

}  // namespace sorvanta::test
