// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_advice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "net/network_address.h"
#include "serial/port_names.h"
#include "session/port_setup.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_devices.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Checks the advice shown when a port fails to open, and the facts that advice is built from. A
// table of hand-made facts goes through port_setup_advice and is compared with the full expected
// text, so the wording is tested without any device. The fixture tests then run port_facts against
// a temporary alias directory, a fake device tree and a fake process directory, with the failure
// number passed in as if the system had just returned it. The last test goes through port_failure
// for network addresses, where the same errno values call for different words.
struct AdviceCase {
    const char* name;
    std::int16_t com_port;
    int failure;
    const char* device;
    // A plain function pointer is enough, because the lambdas in the table capture nothing. Null
    // leaves the remaining facts at their defaults, which is itself a case: an unknown group, no
    // holder, no devices present.
    void (*more)(PortFacts&);  // the facts that this failure's advice tells, when any
    const char* advice;

    [[nodiscard]] PortFacts facts() const {
        PortFacts facts;
        facts.com_port = com_port;
        facts.failure = failure;
        facts.device = device;
        // Runs after the three common facts are set, so a case can add to them or override them.
        if (more != nullptr) {
            more(facts);
        }
        return facts;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AdviceCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const AdviceCase& c, std::ostream* os) {
    *os << c.name;
}

class PortAdvice : public testing::TestWithParam<AdviceCase> {};

// The whole text is compared, line breaks and shell quoting included, so a change of wording in
// the advice needs the same change in the table.
TEST_P(PortAdvice, SaysWhatTheNumberMeansOnTheDevice) {
    EXPECT_EQ(port_setup_advice(GetParam().facts()), GetParam().advice);
}

// The failure is a Linux errno value and picks the kind of advice; the other facts then pick the
// variant. With 13, a known group is named, an empty one falls back to dialout, and root gives no
// adduser command at all, since joining that group is not the advice. COM number 0 comes before
// all of this: its failure is 2, yet the text speaks only of the number.
const AdviceCase kAdviceCases[] = {
    {"NoPermission", 6, 13, "/dev/ttyXYZ0", [](PortFacts& f) { f.group = "dialout"; },
     "COM6 leads to /dev/ttyXYZ0. Only members of the group dialout may use it. Add yourself to "
     "that group with the command\n\n    sudo adduser \"$USER\" dialout\n\nthen log out and log in "
     "again (or restart): a new group takes effect at the next login."},
    // The command is for copying into a terminal: a group name the shell would read as more
    // than a word goes in quotes.
    {"NoPermissionOddGroup", 6, 13, "/dev/ttyXYZ0", [](PortFacts& f) { f.group = "lab's; rm"; },
     "COM6 leads to /dev/ttyXYZ0. Only members of the group lab's; rm may use it. Add yourself "
     "to that group with the command\n\n    sudo adduser \"$USER\" 'lab'\\''s; rm'\n\nthen log out "
     "and log in again (or restart): a new group takes effect at the next login."},
    {"NoPermissionGroupUnknown", 1, 13, "/dev/ttyXYZ2", nullptr,
     "COM1 leads to /dev/ttyXYZ2. You have no permission to use it. On Debian serial devices "
     "belong to the group dialout. Add yourself to that group with the command\n\n    sudo "
     "adduser \"$USER\" dialout\n\nthen log out and log in again (or restart): a new group takes "
     "effect at the next login."},
    {"NoPermissionRootOnly", 1, 13, "/dev/ttyXYZ2", [](PortFacts& f) { f.group = "root"; },
     "COM1 leads to /dev/ttyXYZ2. Only root may use it: ask the administrator of this computer for "
     "access."},
    {"NoSuchDevice", 2, 2, "/dev/ttyXYZ3",
     [](PortFacts& f) {
         // The entries appear in the advice as they are and in this order, joined by a comma and a
         // space.
         f.present = {"FTDI FT232R USB UART A10KZ3 (ttyUSB0)", "/dev/ttyXYZ1"};
     },
     "COM2 leads to /dev/ttyXYZ3. There is no device there: the adapter may be unplugged, or it "
     "has another COM number. Serial devices present: FTDI FT232R USB UART A10KZ3 (ttyUSB0), "
     "/dev/ttyXYZ1; choose another port with Setting."},
    {"NoSuchDeviceNonePresent", 2, 2, "/dev/ttyXYZ3", nullptr,
     "COM2 leads to /dev/ttyXYZ3. There is no device there: the adapter may be unplugged, or it "
     "has another COM number. No serial device is present."},
    // The alias outlives the adapter it was made for.
    {"AliasToAnUnpluggedAdapter", 6, 2,
     "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0",
     [](PortFacts& f) { f.alias = "/home/ana/.config/sorvanta/ports/com6"; },
     "COM6 leads to /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0 (through the "
     "link /home/ana/.config/sorvanta/ports/com6). There is no device there: the adapter may be "
     "unplugged, or it has another COM number. No serial device is present."},
    {"BusyHolderKnown", 6, 16, "/dev/ttyXYZ0",
     [](PortFacts& f) {
         // With a name known, the process number follows it in brackets: "minicom (process 4711)".
         f.holder = DeviceHolder{4711, "minicom"};
     },
     "COM6 leads to /dev/ttyXYZ0. Another program has it open: minicom (process 4711). Close "
     "that program, then press START again."},
    {"BusyHolderWithoutName", 6, 16, "/dev/ttyXYZ0",
     [](PortFacts& f) {
         // An empty name must not leave an empty space before brackets, so the number stands
         // alone: "process 4711".
         f.holder = DeviceHolder{4711, ""};
     },
     "COM6 leads to /dev/ttyXYZ0. Another program has it open: process 4711. Close that "
     "program, then press START again."},
    // Another user's program: /proc does not show its descriptors.
    {"BusyHolderHidden", 6, 16, "/dev/ttyXYZ0", nullptr,
     "COM6 leads to /dev/ttyXYZ0. Another program has it open. Close that program, then press "
     "START again."},
    {"BusyConsole", 1, 16, "/dev/ttyXYZ2", [](PortFacts& f) { f.console = true; },
     "COM1 leads to /dev/ttyXYZ2. It is the line of the system console, which is not to be taken: "
     "choose another port with Setting."},
    {"SpeedNotANumber", 1, 22, "/dev/ttyXYZ0", [](PortFacts& f) { f.speed = "96OO"; },
     "COM1 leads to /dev/ttyXYZ0. The line driver did not take the speed \"96OO\" with 8 data "
     "bits, no parity, 1 stop bit and no flow control. A speed is a whole number of bits per "
     "second, such as 9600. Choose the instrument's settings with Setting."},
    {"SpeedEmpty", 1, 22, "/dev/ttyXYZ0", [](PortFacts& f) { f.speed = ""; },
     "COM1 leads to /dev/ttyXYZ0. The line driver did not take the speed \"\" with 8 data bits, "
     "no parity, 1 stop bit and no flow control. A speed is a whole number of bits per second, "
     "such as 9600. Choose the instrument's settings with Setting."},
    {"SpeedZero", 1, 22, "/dev/ttyXYZ0", [](PortFacts& f) { f.speed = "0"; },
     "COM1 leads to /dev/ttyXYZ0. The line driver did not take the speed \"0\" with 8 data bits, "
     "no parity, 1 stop bit and no flow control. A speed is a whole number of bits per second, "
     "such as 9600. Choose the instrument's settings with Setting."},
    // A speed that is a number, in a format the line would not take.
    {"FormatNotTaken", 1, 22, "/dev/ttyXYZ0",
     [](PortFacts& f) {
         // Since 19200 is a whole number above zero, the sentence explaining what a speed is drops
         // out. "96OO", the empty text and "0" in the cases above all keep it.
         f.speed = "19200";
         // The order is data bits, parity, stop bits, flow control. Each value differs from the
         // format told in the speed cases above, so a field left out of the text or swapped would
         // show.
         f.line_format = {7, Parity::kEven, 2, FlowControl::kRtsCts};
     },
     "COM1 leads to /dev/ttyXYZ0. The line driver did not take the speed \"19200\" with 7 data "
     "bits, even parity, 2 stop bits and RTS/CTS flow control. Choose the instrument's settings "
     "with Setting."},
    {"OtherFailure", 1, 5, "/dev/ttyXYZ0", nullptr,
     "COM1 leads to /dev/ttyXYZ0. The system says: Input/output error."},
    {"NoPortNumber", 0, 2, "", nullptr, "COM0 names no port: COM numbers start at 1."},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PortAdvice, testing::ValuesIn(kAdviceCases), case_name<AdviceCase>);

// The facts as the system gives them: the COM number's alias under a temporary
// XDG_CONFIG_HOME, a device tree and a /proc of our own.
class PortFactsFromTheSystem : public testing::Test {
  protected:
    // The variable is set before any test body runs, so the alias lookup goes to the temporary
    // directory and not to the user's own configuration.
    PortFactsFromTheSystem() : config("XDG_CONFIG_HOME", home.path().c_str()) {
        // Creating a symbolic link does not create its parent directories, so alias() depends on
        // this step.
        std::filesystem::create_directories(home.file("sorvanta/ports"));
        devices.add_node("ttyUSB0");
        // Only ttyUSB0 gets a by-id link. That leaves one device with a descriptive name and one
        // without, and the list of present devices has to show both kinds.
        devices.add_by_id("usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0", "ttyUSB0");
        devices.add_node("ttyACM0");
        // The proc directory is only named here, not created. A test that wants a holder builds
        // the process entry itself.
        roots = {.root = devices.root(), .proc = home.file("proc")};
    }

    // Makes the link that a COM number is looked up by and returns its path. The target need not
    // exist, which is how an unplugged adapter is imitated. A second alias for the same number in
    // one test would throw, because the link is already there.
    std::string alias(int com_port, const std::string& target) {
        const std::string path = home.file("sorvanta/ports/com" + std::to_string(com_port));
        std::filesystem::create_symlink(target, path);
        return path;
    }

    // Declared before config, because members are built in order of declaration and config takes
    // its value from this directory's path.
    TempDir home;
    ScopedEnv config;
    FakeDevices devices;
    SystemRoots roots;
};

TEST_F(PortFactsFromTheSystem, NoSuchDeviceListsTheDevicesPresent) {
    const std::string link = alias(6, home.file("unplugged"));
    Settings settings;
    settings.port = ComPort{6};
    const PortFacts facts = port_facts(settings, 2, roots);
    // The target does not exist, so it is told just as the link gives it.
    EXPECT_EQ(facts.device, home.file("unplugged"));
    EXPECT_EQ(facts.alias, link);
    // The comparison covers the order too: the device with a by-id name comes first, then the
    // plain one.
    EXPECT_EQ(facts.present, (std::vector<std::string>{"FTDI FT232R USB UART A10KZ3 (ttyUSB0)",
                                                       FakeDevices::shown("ttyACM0")}));
    EXPECT_EQ(facts.holder, std::nullopt);
}

TEST_F(PortFactsFromTheSystem, BusyNamesTheHolderAndTheSettingsTheSpeed) {
    const std::string device = home.file("ttyUSB9");
    // An ordinary file stands in for the device; it only has to exist so that the link and the
    // descriptor below lead to the same place.
    write_file(device, "");
    alias(3, device);
    std::filesystem::create_directories(home.file("proc/4711/fd"));
    // The kernel ends comm with a line break, so the fake does too; the expected holder name is
    // "minicom" without it.
    write_file(home.file("proc/4711/comm"), "minicom\n");
    // An entry under fd is a link to the open file. This one makes process 4711 a holder of the
    // device.
    std::filesystem::create_symlink(device, home.file("proc/4711/fd/3"));
    Settings settings;
    settings.port = ComPort{3};
    settings.speed = "abc";

    const PortFacts busy = port_facts(settings, 16, roots);
    // An existing device is told by its resolved path, so the expected side is resolved as well.
    // Otherwise the test would fail where the temporary directory is itself reached through a
    // link.
    EXPECT_EQ(busy.device, std::filesystem::canonical(device).string());
    EXPECT_EQ(busy.holder, (DeviceHolder{4711, "minicom"}));
    // The device tree still holds two devices, but they are not listed for a busy port.
    EXPECT_TRUE(busy.present.empty());
    EXPECT_FALSE(busy.console);

    // The same settings and the same holder, with only the failure number changed, show that the
    // number decides which facts are gathered.
    const PortFacts invalid = port_facts(settings, 22, roots);
    EXPECT_EQ(invalid.speed, "abc");
    EXPECT_EQ(invalid.line_format, LineFormat{});
    EXPECT_EQ(invalid.holder, std::nullopt);  // looked for on 16 alone
}

// A COM number that leads to the system console's line: busy because it is the console, which
// the box says, whoever else may hold it.
TEST_F(PortFactsFromTheSystem, BusyOnTheConsoleSaysSo) {
    devices.add_node("ttyS0");
    // The console list names two terminals, and COM1 leads to the second of them.
    devices.set_console("tty0 ttyS0");
    alias(1, devices.dev("ttyS0"));
    Settings settings;
    settings.port = ComPort{1};

    const PortFacts busy = port_facts(settings, 16, roots);
    EXPECT_TRUE(busy.console);
    EXPECT_EQ(busy.holder, std::nullopt);
    // Passes the gathered facts on to the advice, which ties the two halves together. Only a
    // phrase is looked for, as the full wording is already checked in the table.
    EXPECT_NE(port_setup_advice(busy).find("system console"), std::string::npos)
        << port_setup_advice(busy);
}

// Without an alias the number leads to the traditional device, and no link is told.
TEST_F(PortFactsFromTheSystem, NumberWithoutAliasLeadsToTheTraditionalDevice) {
    Settings settings;
    settings.port = ComPort{200};
    const PortFacts facts = port_facts(settings, 2, roots);
    // The expected path comes from port_device_path, so this test does not fix how numbers map to
    // device names.
    EXPECT_EQ(facts.device, port_device_path(200));
    EXPECT_EQ(facts.alias, "");
}

// A device server's failures name its address where a serial port's name the COM number, and
// say in plain words what the system's number means for it.
TEST(NetworkPortAdvice, SaysWhatTheNumberMeansForTheAddress) {
    struct Case {
        int failure;
        const char* address;
        const char* advice;
    } cases[] = {
        {2, "rfc2217://lab-np1.example:4001",
         "The name lab-np1.example does not resolve: the name service knows no host of that "
         "name. Check the name with Setting, or give the device server's IP address instead."},
        {111, "rfc2217://127.0.0.1:4001",
         "127.0.0.1:4001 refuses the connection: nothing takes connections at that port. Check "
         "that the device server is on and serves the line at port 4001."},
        {110, "tcp://[::1]:4002",
         "[::1]:4002 did not answer in time. Check that the device server is on and on the "
         "network, and that no firewall stands between it and this computer."},
        {113, "tcp://far-np.lab:4001",
         "There is no route to far-np.lab: this computer's network does not reach it. Check the "
         "address and the network connection."},
        {93, "rfc2217://127.0.0.1:4001",
         "127.0.0.1:4001 does not take the COM-port control of RFC 2217, so the line's settings "
         "cannot be sent to it. If it sends the line's bytes as they are, choose "
         "tcp://127.0.0.1:4001 and set the line up on the device server."},
        {22, "rfc2217://127.0.0.1:4001",
         "The device server did not take the speed \"19200\" with 7 data bits, even parity, 1 "
         "stop bit and no flow control. Choose the instrument's settings with Setting."},
        {104, "tcp://127.0.0.1:4001", "127.0.0.1:4001: the system says: Connection reset by peer."},
    };
    for (const Case& c : cases) {
        Settings settings;
        // The result is dereferenced unchecked, so each address in the table has to be one that
        // parses.
        settings.port = *parse_network_address(c.address);
        settings.speed = "19200";
        // Every case gets this speed and format, but only failure 22 tells them; in the other
        // texts they must not appear.
        settings.line_format = {7, Parity::kEven, 1, FlowControl::kNone};
        const Message message = port_failure(settings, PortError{c.failure});
        EXPECT_EQ(message.text,
                  "Error : <" + std::string(c.address) + "> " + std::to_string(c.failure));
        EXPECT_EQ(message.informative, c.advice) << c.failure;
    }
}

}  // namespace
}  // namespace sorvanta::test
