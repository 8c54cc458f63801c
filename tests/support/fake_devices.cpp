#include "tests/support/fake_devices.h"

#include <filesystem>

namespace sorvanta::test {

namespace fs = std::filesystem;

FakeDevices::FakeDevices() {
    fs::create_directories(dir_.file("dev"));
    fs::create_directories(dir_.file("sys/class/tty/console"));
}

std::string FakeDevices::dev(const std::string& name) const {
    return dir_.file("dev/" + name);
}

std::string FakeDevices::by_id(const std::string& link) const {
    return dir_.file("dev/serial/by-id/" + link);
}

void FakeDevices::add_node(const std::string& name) {
    write_file(dev(name), "");
}

void FakeDevices::add_by_id(const std::string& link, const std::string& name) {
    fs::create_directories(dir_.file("dev/serial/by-id"));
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

}  // namespace sorvanta::test
