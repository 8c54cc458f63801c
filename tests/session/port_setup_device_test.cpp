// SPDX-License-Identifier: GPL-3.0-or-later
// Each run's port set-up for a port given by its device path, and what the label says of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/texts.h"
#include "pty/pty_instrument.h"
#include "serial/port_names.h"
#include "serial/serial_port.h"
#include "session/port_events.h"
#include "session/port_setup.h"
#include "session/qt_ticker.h"
#include "tests/support/case_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Runs set_up_port with a real SerialPort against a pseudo-terminal, a missing device and paths
// that are no serial line, and checks the returned message, whether the port is open and what
// where() tells. The fixture gives each test a new port. The parameterized suite derived from it
// sends each row of one table through twice, first as a device path and then as a COM number
// linked to that path. The last two tests open nothing and check the path and caption worked out
// from Settings.
class PortSetupDevice : public ::testing::Test {
  protected:
    // Declared before the port, which is built on it: members are destroyed in reverse order, so
    // the ticker outlives the port.
    QtTicker ticker;
    SerialPort port{ticker, system_local_time};
};

TEST_F(PortSetupDevice, OpensTheDevicePathGiven) {
    PtyInstrument instrument;
    Settings state;
    state.port = DevicePath{instrument.slave_path()};
    EXPECT_EQ(set_up_port(port, state), std::nullopt);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(port.where(), instrument.slave_path());
}

TEST_F(PortSetupDevice, AFailureNamesTheDevice) {
    TempDir dir;
    Settings state;
    // Nothing creates this file in the new directory, so the failure is 2, ENOENT.
    const std::string device = dir.file("ttyUSB-unplugged");
    state.port = DevicePath{device};
    const auto failure = set_up_port(port, state);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Error : <" + device + "> 2");
    EXPECT_FALSE(port.is_open());
}

TEST_F(PortSetupDevice, AComNumberAgainLeavesTheDeviceOfTheRunBefore) {
    PtyInstrument instrument;
    Settings state;
    state.port = DevicePath{instrument.slave_path()};
    ASSERT_EQ(set_up_port(port, state), std::nullopt);
    port.close();
    state.port = ComPort{200};
    const auto failure = set_up_port(port, state);
    // The opening fails, yet where() has already moved on to the new port's path; the
    // pseudo-terminal's path from the first run must not linger.
    EXPECT_EQ(port.where(), port_device_path(200));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Error : <COM200> 2");
}

// What a port's path leads to that is no instrument's line: refused with 19 before it is
// opened, by a device path or a COM number alike, and the box says what it is. The machine's
// own nodes (/dev/tty, /dev/ptmx) are only looked at; nodes a test needs are its own.
struct HostilePort {
    const char* name;
    std::string (*make)(const TempDir& dir);  // the path; empty when it cannot be made here
    const char* what;
};

void PrintTo(const HostilePort& c, std::ostream* os) {
    *os << c.name;
}

// Making a character device takes privileges. A failed mknod becomes an empty path, which the test
// turns into a skip, not a failure.
std::string node_of(const TempDir& dir, const char* name, dev_t numbers) {
    const std::string node = dir.file(name);
    return ::mknod(node.c_str(), S_IFCHR | 0600, numbers) == 0 ? node : std::string();
}

const HostilePort kHostilePorts[] = {
    {"OwnTerminal", [](const TempDir&) { return std::string("/dev/tty"); },
     "the program's own terminal, not an instrument"},
    {"TerminalMultiplexer", [](const TempDir&) { return std::string("/dev/ptmx"); },
     "the pseudo-terminal multiplexer, which makes a new terminal at each opening, not an "
     "instrument"},
    {"RegularFile",
     [](const TempDir& dir) {
         write_file(dir.file("plain"), "no line");
         return dir.file("plain");
     },
     "a regular file, not a serial line"},
    {"Fifo",
     [](const TempDir& dir) {
         return ::mkfifo(dir.file("fifo").c_str(), 0600) == 0 ? dir.file("fifo") : std::string();
     },
     "a FIFO (a named pipe), not a serial line"},
    {"Directory",
     [](const TempDir& dir) {
         std::filesystem::create_directories(dir.file("directory"));
         return dir.file("directory");
     },
     "a directory, not a serial line"},
    // Nodes made here (as root): the numbers tell, whatever the name.
    {"NodeOfTheOwnTerminal",
     [](const TempDir& dir) { return node_of(dir, "own-terminal", makedev(5, 0)); },
     "the program's own terminal, not an instrument"},
    {"NodeOfAnotherDriver",
     [](const TempDir& dir) {
         // The expected text names the driver, so this row is skipped where sysfs has no subsystem
         // entry for device 1:3.
         return std::filesystem::exists("/sys/dev/char/1:3/subsystem")
                    ? node_of(dir, "null", makedev(1, 3))
                    : std::string();
     },
     "a device of the driver mem, not a serial line"},
};

class HostilePortSetUp : public PortSetupDevice, public testing::WithParamInterface<HostilePort> {
  protected:
    TempDir dir;
    // Must stay above xdg, whose initializer reads this directory's path.
    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
};

TEST_P(HostilePortSetUp, FailsWith19SayingWhatItIs) {
    const HostilePort& c = GetParam();
    // Runs once per row: both halves of the test use the same file or node, so the two messages
    // differ only in how the port was named.
    const std::string path = c.make(dir);
    if (path.empty()) {
        GTEST_SKIP() << "cannot be made here (a device node is made by root)";
    }
    const std::string kElsewhere = ": choose another port with Setting.";

    Settings by_path;
    by_path.port = DevicePath{path};
    const auto failure = set_up_port(port, by_path);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Error : <" + path + "> 19");
    // A device path is shown just as it was given, with no links followed.
    EXPECT_EQ(failure->informative, path + " is " + c.what + kElsewhere);
    EXPECT_FALSE(port.is_open());

    std::filesystem::create_directories(ports_directory());
    // COM7 becomes an alias of the same path. The link has to exist before the second set-up, and
    // the refusal above left the port closed, so no close() is needed between the two.
    std::filesystem::create_symlink(path, port_alias_path(7));
    Settings by_number;
    by_number.port = ComPort{7};
    const auto numbered = set_up_port(port, by_number);
    ASSERT_TRUE(numbered.has_value());
    EXPECT_EQ(numbered->text, "Error : <COM7> 19");
    // The message shows the end of the chain of links, hence canonical(): where /dev/ptmx is
    // itself a link to pts/ptmx, the text has /dev/pts/ptmx.
    EXPECT_EQ(numbered->informative, "COM7 leads to " + std::filesystem::canonical(path).string() +
                                         " (through the link " + port_alias_path(7) + "). It is " +
                                         c.what + kElsewhere);
    EXPECT_FALSE(port.is_open());
}

INSTANTIATE_TEST_SUITE_P(Ports, HostilePortSetUp, testing::ValuesIn(kHostilePorts),
                         case_name<HostilePort>);

TEST(PortPath, IsTheDeviceGivenOrWhereTheComNumberLeads) {
    Settings state;
    state.port = ComPort{7};
    EXPECT_EQ(port_path(state), port_device_path(7));
    state.port = DevicePath{"/dev/serial/by-id/usb-X-if00-port0"};
    // This device need not exist: the path comes back unchanged.
    EXPECT_EQ(port_path(state), "/dev/serial/by-id/usb-X-if00-port0");
}

TEST(PortLabelCaption, NamesTheComNumberOrTheDevice) {
    Settings state;
    state.port = ComPort{6};
    // The caption writes Com6, while the failure messages above write COM7 in capitals.
    EXPECT_EQ(port_label_caption(state, text::kFramingErrorDetected),
              "Com6 : Framing error detected");
    state.port = DevicePath{"/dev/ttyXYZ0"};
    EXPECT_EQ(port_label_caption(state, text::kDisconnectionDetected),
              "/dev/ttyXYZ0 : Disconnection detected");
}

}  // namespace
}  // namespace sorvanta::test
