// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/system_console.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <set>
#include <string>

#include "pty/pty_instrument.h"
#include "serial/port_error.h"
#include "serial/port_names.h"
#include "serial/serial_port.h"
#include "session/qt_ticker.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_devices.h"
#include "tests/support/port_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Checks that a line the kernel uses as its console is recognized from the lists in a device tree,
// and that MSComm refuses to open such a line. The first part gives is_system_console and
// system_console_ttys made-up lists. The second puts pseudo-terminals behind ttyS0 and ttyS1,
// leads COM numbers to them with and without aliases, and asks inotify whether the console's line
// was opened at all. For that the watch has to be in place before the port is opened.
constexpr const char* kProcConsolesSerial = "ttyS1                -W- (EC  p a)    4:65\n";

struct ConsoleCase {
    const char* name;
    const char* active;    // sys/class/tty/console/active; nullptr: not there
    const char* consoles;  // proc/consoles; nullptr: not there
    const char* device;    // under the tree's root
    bool console;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the
// bytes of the struct.
void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.name;
}

// The console is told by its device numbers: each node of the tree stands for a line of its own
// (the slave of a pseudo-terminal, whose numbers no other line has).
class IsSystemConsole : public testing::TestWithParam<ConsoleCase> {
  protected:
    IsSystemConsole() {
        const char* nodes[] = {"ttyS0", "ttyS1", "ttyUSB0", "tty0", "console"};
        for (std::size_t i = 0; i < std::size(nodes); ++i) {
            devices.link_node(nodes[i], lines[i].slave_path());
        }
        devices.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", "ttyUSB0");
    }

    PtyInstrument lines[5];
    FakeDevices devices;
};

TEST_P(IsSystemConsole, TellsTheConsolesTtysFromOtherLines) {
    const ConsoleCase& c = GetParam();
    // A null leaves the list out, while an empty string writes one without names; the table has
    // rows for both.
    if (c.active != nullptr) {
        devices.set_console(c.active);
    }
    if (c.consoles != nullptr) {
        devices.set_proc_consoles(c.consoles);
    }
    EXPECT_EQ(is_system_console(devices.root() + "/" + c.device, devices.root()), c.console);
}

// The rows with kProcConsolesSerial leave the active list out, so the ttyS1 at the start of that
// line alone decides: ttyS1 is a console, ttyS0 is not. The row for dev/console has neither list,
// so its answer must come from the device itself.
const ConsoleCase kConsoleCases[] = {
    {"ActiveTty", "ttyS0", nullptr, "dev/ttyS0", true},
    {"OneOfSeveralActive", "tty0 ttyS0", nullptr, "dev/ttyS0", true},
    {"VirtualTerminalOfSeveral", "tty0 ttyS0", nullptr, "dev/tty0", true},
    {"OtherUart", "tty0 ttyS0", nullptr, "dev/ttyS1", false},
    {"OnlyInProcConsoles", nullptr, kProcConsolesSerial, "dev/ttyS1", true},
    {"NotInProcConsoles", nullptr, kProcConsolesSerial, "dev/ttyS0", false},
    // A USB adapter that carries the console, reached by its by-id name.
    {"ByIdLinkToConsole", "ttyUSB0", nullptr,
     "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", true},
    {"ByIdLinkToOtherLine", "ttyS0", nullptr,
     "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", false},
    {"ConsoleDevice", nullptr, nullptr, "dev/console", true},
    {"NothingSaysWhichIsTheConsole", nullptr, nullptr, "dev/ttyS0", false},
    {"EmptyLists", "", "", "dev/ttyS0", false},
    // Leads nowhere: the opening fails as a missing port, not as the console.
    {"MissingDevice", "ttyS0", nullptr, "dev/ttyS7", false},
    {"ConsoleNodeMissing", "ttyS7", nullptr, "dev/ttyS0", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, IsSystemConsole, testing::ValuesIn(kConsoleCases),
                         case_name<ConsoleCase>);

// The numbers sysfs and /proc/consoles give, whatever node stands under the names.
TEST(SystemConsoleDevices, AreTheNumbersTheSystemGivesForTheConsole) {
    FakeDevices devices;
    devices.set_console("tty0 ttyS0");
    std::filesystem::create_directories(devices.root() + "/sys/class/tty/ttyS0");
    write_file(devices.root() + "/sys/class/tty/ttyS0/dev", "4:64\n");
    devices.set_proc_consoles(
        "ttyS1                -W- (EC  p a)    4:65\n"
        "netcon0              -W- (E      )\n");
    EXPECT_EQ(system_console_devices(devices.root()),
              (std::set<dev_t>{makedev(4, 64), makedev(4, 65), makedev(5, 1)}));
}

// Where the console's node is, or what it is called, does not matter: a node of its own with
// the console's numbers is the console. The system's own console is only looked at, never
// opened.
TEST(SystemConsoleDevices, ANodeWithTheConsolesNumbersIsTheConsoleWhereverItStands) {
    const std::set<dev_t> console = system_console_devices("/");
    TempDir dir;
    const std::string node = dir.file("not-the-console");
    const auto tty = std::find_if(console.begin(), console.end(),
                                  [](dev_t numbers) { return numbers != makedev(5, 1); });
    if (tty == console.end()) {
        GTEST_SKIP() << "the system names no tty of its console";
    }
    const dev_t numbers = *tty;
    if (::mknod(node.c_str(), S_IFCHR | 0600, numbers) != 0) {
        GTEST_SKIP() << "no device node may be made here (root makes them): "
                     << std::strerror(errno);
    }
    EXPECT_TRUE(is_system_console(node));
    ASSERT_EQ(::unlink(node.c_str()), 0);
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);  // /dev/null's
    EXPECT_FALSE(is_system_console(node));
}

TEST(SystemConsoleTtys, NamesFromBothListsOnce) {
    FakeDevices devices;
    devices.set_console("tty0 ttyS0");
    // The two lists hold five entries, but tty0 and ttyS0 stand in both, so three names are left.
    // The flags and the device numbers after each name must not end up in the result.
    devices.set_proc_consoles(
        "ttyS0                -W- (EC  p a)    4:64\n"
        "tty0                 -WU (E     )    4:1\n"
        "netcon0              -W- (E      )\n");
    EXPECT_EQ(system_console_ttys(devices.root()),
              (std::set<std::string>{"netcon0", "tty0", "ttyS0"}));
    EXPECT_TRUE(system_console_ttys(devices.root() + "/missing").empty());
}

// Tells whether anyone opened a path since it was made: the kernel reports every opening of a
// watched file, whichever name it was opened by.
class OpenWatch {
  public:
    // If inotify cannot be set up, fd_ is negative and no watch is added; watching() then stays
    // false, and a test must check it, since opened() would report no opening either way.
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
    }
    ~OpenWatch() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    [[nodiscard]] bool watching() const { return watching_; }
    // The descriptor is non-blocking, so with no event queued the read fails at once and the
    // answer is false. A read also takes the events it returns out of the queue, so a second call
    // may no longer tell of an earlier opening.
    [[nodiscard]] bool opened() const {
        std::array<char, 4096> events{};
        return ::read(fd_, events.data(), events.size()) > 0;
    }

  private:
    int fd_;
    bool watching_ = false;
};

// Three of these lead to the console's line: through the tree's ttyS0, through a by-id link to
// that node, or straight to the pseudo-terminal.
enum class Alias { kNone, kToConsoleNode, kThroughById, kToConsoleLine, kToOtherNode };

struct OpenCase {
    const char* name;
    std::int16_t com_port;
    Alias alias;
    // What PortOpen(true) is to return: 0 for an opened line, else the error code.
    int result;
    // False in each row, also where the opening succeeds, because those rows open the line behind
    // ttyS1.
    bool console_opened;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

// A machine whose first UART is the kernel's console and whose second is free, both lines
// that could really be opened (pseudo-terminals behind the tree's ttyS0 and ttyS1), and a
// port component that looks at that tree.
class ConsoleLine : public testing::TestWithParam<OpenCase> {
  protected:
    ConsoleLine() {
        devices.link_node("ttyS0", console_line.slave_path());
        devices.link_node("ttyS1", other_line.slave_path());
        devices.add_by_id("usb-Console_Adapter-if00-port0", "ttyS0");
        devices.set_console("tty0 ttyS0");
        // Without this, a COM number that has no alias would lead to the machine's own ttyS
        // device.
        port.set_device_root(devices.root());
    }

    // Needs XDG_CONFIG_HOME already pointing at the temporary directory, since both paths are
    // derived from it. Making a second alias for the same number throws.
    void alias(std::int16_t com_port, const std::string& target) const {
        std::filesystem::create_directories(ports_directory());
        std::filesystem::create_symlink(target, port_alias_path(com_port));
    }

    FakeDevices devices;
    PtyInstrument console_line;
    PtyInstrument other_line;
    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    QtTicker ticker;
    SerialPort port{ticker, system_local_time};
};

TEST_P(ConsoleLine, IsRefusedAsBusyWithoutBeingOpened) {
    const OpenCase& c = GetParam();
    switch (c.alias) {
        case Alias::kNone:
            break;
        case Alias::kToConsoleNode:
            alias(c.com_port, devices.dev("ttyS0"));
            break;
        case Alias::kThroughById:
            alias(c.com_port, devices.by_id("usb-Console_Adapter-if00-port0"));
            break;
        case Alias::kToConsoleLine:
            alias(c.com_port, console_line.slave_path());
            break;
        case Alias::kToOtherNode:
            alias(c.com_port, devices.dev("ttyS1"));
            break;
    }
    const OpenWatch console_opens(console_line.slave_path());
    ASSERT_TRUE(console_opens.watching());

    EXPECT_EQ(port.open(config_for(ComPort{c.com_port})).number, c.result);
    EXPECT_EQ(port.is_open(), c.result == 0);
    EXPECT_EQ(console_opens.opened(), c.console_opened);
}

const OpenCase kOpenCases[] = {
    // Without an alias COM1 is ttyS0, the console.
    {"ConsoleWithoutAlias", 1, Alias::kNone, port_error::kBusy, false},
    // COM2 is ttyS1, an ordinary line: opened as always.
    {"OtherUartWithoutAlias", 2, Alias::kNone, 0, false},
    {"AliasToConsoleNode", 3, Alias::kToConsoleNode, port_error::kBusy, false},
    {"AliasThroughByIdToConsole", 4, Alias::kThroughById, port_error::kBusy, false},
    {"AliasToTheConsolesLine", 5, Alias::kToConsoleLine, port_error::kBusy, false},
    {"AliasToOtherUart", 6, Alias::kToOtherNode, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleLine, testing::ValuesIn(kOpenCases), case_name<OpenCase>);

// A node of its own with the numbers of the console's line, made where no name says it is the
// console, is refused as the console, and never opened. (The console here is a pseudo-terminal
// of the test's, so nothing of the machine's could be taken.)
TEST_F(ConsoleLine, ANodeWithTheConsolesNumbersIsRefusedWithoutBeingOpened) {
    struct stat line {};
    ASSERT_EQ(::stat(console_line.slave_path().c_str(), &line), 0);
    const std::string node = config.file("elsewhere");
    if (::mknod(node.c_str(), S_IFCHR | 0600, line.st_rdev) != 0) {
        GTEST_SKIP() << "no device node may be made here (root makes them): "
                     << std::strerror(errno);
    }
    const OpenWatch opens(node);
    ASSERT_TRUE(opens.watching());
    EXPECT_EQ(port.open(config_for(DevicePath{node})).number, port_error::kBusy);
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(opens.opened());
}

TEST_F(ConsoleLine, OpensOnceTheConsoleMovesElsewhere) {
    ASSERT_EQ(port.open(config_for(ComPort{1})).number, port_error::kBusy);
    devices.set_console("tty0");
    EXPECT_EQ(port.open(config_for(ComPort{1})).number, 0);
    EXPECT_TRUE(port.is_open());
}

}  // namespace
}  // namespace sorvanta::test
