// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/device_facts.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sorvanta {

void PrintTo(const DeviceHolder& h, std::ostream* os) {
    *os << h.name << " (" << h.pid << ")";
}

namespace {

namespace fs = std::filesystem;

// A /proc of our own: each process a directory with its comm and fd links, as the kernel shows
// them, beside a device that is a plain file (nothing opens it).
class FakeProc : public testing::Test {
  protected:
    FakeProc() : proc(dir.file("proc")), device(dir.file("ttyUSB0")) {
        fs::create_directories(proc);
        test::write_file(device, "");
    }

    void add_process(int pid, const std::string& comm, const std::vector<std::string>& open_files) {
        const fs::path process = fs::path(proc) / std::to_string(pid);
        fs::create_directories(process / "fd");
        test::write_file((process / "comm").string(), comm + "\n");
        int fd = 0;
        for (const std::string& file : open_files) {
            fs::create_symlink(file, process / "fd" / std::to_string(fd++));
        }
    }

    test::TempDir dir;
    std::string proc;
    std::string device;
};

TEST_F(FakeProc, HolderIsTheProcessWithTheDeviceOpen) {
    const std::string other = dir.file("log.txt");
    test::write_file(other, "");
    add_process(12, "bash", {other, dir.file("gone")});
    add_process(4711, "minicom", {other, device});
    // What is not a process, and a process that went away meanwhile, are passed over.
    test::write_file(dir.file("proc/uptime"), "1.0 1.0\n");
    fs::create_directories(dir.file("proc/self"));
    fs::create_directories(dir.file("proc/99"));

    EXPECT_EQ(device_holder(proc, device), (DeviceHolder{4711, "minicom"}));
    // The device as the COM number reaches it, through a link, is the same device.
    const std::string alias = dir.file("com3");
    fs::create_symlink(device, alias);
    EXPECT_EQ(device_holder(proc, alias), (DeviceHolder{4711, "minicom"}));
}

TEST_F(FakeProc, NoHolderWhenNoProcessShowsTheDevice) {
    add_process(12, "bash", {dir.file("gone")});
    EXPECT_EQ(device_holder(proc, device), std::nullopt);
    EXPECT_EQ(device_holder(proc, dir.file("missing")), std::nullopt);
    EXPECT_EQ(device_holder(dir.file("no-proc"), device), std::nullopt);
}

TEST_F(FakeProc, HolderWithoutANameIsNamedByItsNumberAlone) {
    add_process(7, "", {device});
    fs::remove(fs::path(proc) / "7" / "comm");
    EXPECT_EQ(device_holder(proc, device), (DeviceHolder{7, ""}));
}

// The machine's own /proc: this process, holding a file open, is found by it.
TEST(DeviceHolder, ThisProcessIsFoundInTheMachinesProc) {
    test::TempDir dir;
    const std::string file = dir.file("held");
    test::write_file(file, "");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<DeviceHolder> holder = device_holder("/proc", file);
    ::close(fd);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, ::getpid());
    EXPECT_EQ(holder->name + "\n", test::read_file("/proc/self/comm"));
}

TEST(DeviceGroup, NamesTheGroupTheDeviceBelongsTo) {
    test::TempDir dir;
    const std::string device = dir.file("ttyUSB0");
    test::write_file(device, "");
    const std::string alias = dir.file("com1");
    std::filesystem::create_symlink(device, alias);
    const group* own = ::getgrgid(::getegid());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(device_group(device), own->gr_name);
    EXPECT_EQ(device_group(alias), own->gr_name);  // the device's, not the link's
    EXPECT_EQ(device_group(dir.file("missing")), "");
    EXPECT_EQ(device_group(""), "");
}

// A group the system's list does not name is told by its number. Only root may give a file
// such a group.
TEST(DeviceGroup, AGroupWithoutANameIsItsNumber) {
    test::TempDir dir;
    const std::string device = dir.file("ttyUSB0");
    test::write_file(device, "");
    gid_t unnamed = 54321;
    while (::getgrgid(unnamed) != nullptr) {
        ++unnamed;
    }
    if (::chown(device.c_str(), static_cast<uid_t>(-1), unnamed) != 0) {
        GTEST_SKIP() << "only root may give a file a group it is not in";
    }
    EXPECT_EQ(device_group(device), std::to_string(unnamed));
}

TEST(DeviceTarget, WhereAPortsPathLeads) {
    test::TempDir dir;
    const std::string device = dir.file("ttyUSB0");
    test::write_file(device, "");
    fs::create_directories(dir.file("by-id"));
    fs::create_symlink("../ttyUSB0", dir.file("by-id/usb-FTDI"));
    fs::create_symlink(dir.file("by-id/usb-FTDI"), dir.file("com3"));
    fs::create_symlink(dir.file("by-id/usb-unplugged"), dir.file("com4"));
    fs::create_symlink("by-id/usb-gone", dir.file("com5"));
    const std::string real = fs::canonical(device).string();

    EXPECT_EQ(device_target(device), real);
    EXPECT_EQ(device_target(dir.file("com3")), real);  // through every link
    // Nothing at the end of the link: where it points, for the user to recognise.
    EXPECT_EQ(device_target(dir.file("com4")), dir.file("by-id/usb-unplugged"));
    EXPECT_EQ(device_target(dir.file("com5")), dir.file("by-id/usb-gone"));
    EXPECT_EQ(device_target(dir.file("ttyS199")), dir.file("ttyS199"));
}

}  // namespace
}  // namespace sorvanta
