// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_setup.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/texts.h"
#include "serial/port_names.h"
#include "tests/serial/port_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_devices.h"
#include "tests/support/null_port.h"
#include "tests/support/port_config.h"
#include "tests/support/recording_listener.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// The texts of the message set_up_port returns: none when the port opened.
std::vector<std::string> messages_of(const std::optional<Message>& failure) {
    return failure ? std::vector<std::string>{failure->text} : std::vector<std::string>{};
}

// Over the real port and a pseudo-terminal aliased as COM1.
struct SetUpCase {
    const char* name;
    std::int16_t com_port;
    const char* speed;
    bool held_elsewhere;
    std::vector<std::string> messages;
    bool opened;
    bool tried;  // the opening was tried: the speed was one
};

void PrintTo(const SetUpCase& c, std::ostream* os) {
    *os << c.name;
}

class PortSetup : public PortFixture, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(PortSetup, ReportsTheFailureOfTheSetUpOnce) {
    const SetUpCase& c = GetParam();
    Settings state;
    state.port = ComPort{c.com_port};
    state.speed = c.speed;
    SerialPort holder(ticker, clock.clock());
    if (c.held_elsewhere) {
        ASSERT_EQ(holder.open(com1_config()).number, 0);
    }

    EXPECT_EQ(messages_of(set_up_port(port, state)), c.messages);
    EXPECT_EQ(port.is_open(), c.opened);
    EXPECT_EQ(port.where(), c.tried ? port.device_of(ComPort{c.com_port}) : "");
}

const SetUpCase kSetUpCases[] = {
    {"PlainSpeed", 1, "9600", false, {}, true, true},
    {"OtherSpeed", 1, "4800", false, {}, true, true},
    // A text that is no speed fails the settings, and the line is not opened at all: at the
    // speed it had before it would make garbage records.
    {"LettersForSpeed", 1, "abc", false, {"Error : <COM1> 22"}, false, false},
    {"EmptySpeed", 1, "", false, {"Error : <COM1> 22"}, false, false},
    {"LetterOInSpeed", 1, "96OO", false, {"Error : <COM1> 22"}, false, false},
    {"ZeroSpeed", 1, "0", false, {"Error : <COM1> 22"}, false, false},
    {"NoDevice", 200, "9600", false, {"Error : <COM200> 2"}, false, true},
    // The open is not tried, so the settings' number is the one shown.
    {"NoDeviceAndNoSpeed", 200, "abc", false, {"Error : <COM200> 22"}, false, false},
    {"TwoDigitPort", 12, "9600", false, {"Error : <COM12> 2"}, false, true},
    {"Busy", 1, "9600", true, {"Error : <COM1> 16"}, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, PortSetup, ::testing::ValuesIn(kSetUpCases), case_name<SetUpCase>);

// Below the message, over the real port: what the number led to and what the failure means
// there. "{device}" is the instrument's line, "{alias}" its link, "{self}" this process as /proc
// names it, holding the line here.
struct BoxCase {
    const char* name;
    std::int16_t com_port;
    const char* speed;
    bool held_elsewhere;
    std::vector<std::string> says;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class PortSetupBox : public PortFixture, public ::testing::WithParamInterface<BoxCase> {
  protected:
    [[nodiscard]] std::string filled(std::string text) const {
        std::string self = read_file("/proc/self/comm");
        if (!self.empty() && self.back() == '\n') {
            self.pop_back();
        }
        const std::pair<std::string, std::string> fields[] = {
            {"{device}", instrument.slave_path()},
            {"{alias}", port_alias_path(1)},
            {"{self}", self + " (process " + std::to_string(::getpid()) + ")"},
            // Where a number without an alias leads: a name only, this machine has no such line.
            {"{traditional}", port_device_path(GetParam().com_port)},
        };
        for (const auto& [field, value] : fields) {
            for (auto at = text.find(field); at != std::string::npos; at = text.find(field)) {
                text.replace(at, field.size(), value);
            }
        }
        return text;
    }
};

TEST_P(PortSetupBox, SaysWhatTheNumberMeansOnTheDevice) {
    const BoxCase& c = GetParam();
    Settings state;
    state.port = ComPort{c.com_port};
    state.speed = c.speed;
    SerialPort holder(ticker, clock.clock());
    if (c.held_elsewhere) {
        ASSERT_EQ(holder.open(com1_config()).number, 0);
    }

    const auto failure = set_up_port(port, state);

    ASSERT_TRUE(failure.has_value());
    const std::string& said = failure->informative;
    for (const std::string& part : c.says) {
        EXPECT_NE(said.find(filled(part)), std::string::npos) << filled(part) << "\nin: " << said;
    }
}

const BoxCase kBoxCases[] = {
    {"SpeedNotTaken",
     1,
     "abc",
     false,
     {"COM1 leads to {device} (through the link {alias}). ",
      "The line driver did not take the speed \"abc\" with 8 data bits, no parity, 1 stop bit "
      "and no flow control."}},
    {"Busy", 1, "9600", true, {"COM1 leads to {device} (through ", "has it open: {self}. "}},
    // No alias: the traditional device, which this machine lacks.
    {"NoDevice", 200, "9600", false, {"COM200 leads to {traditional}. There is no device there: "}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PortSetupBox, ::testing::ValuesIn(kBoxCases), case_name<BoxCase>);

// A machine whose first UART is the kernel's console: COM1 without an alias is refused as busy,
// and the line behind it is never opened.
TEST(PortSetupOnConsole, ReportsTheConsoleAsBusy) {
    FakeDevices devices;
    PtyInstrument console_line;
    devices.link_node("ttyS0", console_line.slave_path());
    devices.set_console("tty0 ttyS0");
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    QtTicker ticker;
    SerialPort port(ticker, system_local_time);
    port.set_device_root(devices.root());
    Settings state;
    state.port = ComPort{1};

    EXPECT_EQ(messages_of(set_up_port(port, state)),
              (std::vector<std::string>{"Error : <COM1> 16"}));
    EXPECT_FALSE(port.is_open());
}

TEST_F(PortFixture, PortSetupOpensTheLineWithTheChosenSpeed) {
    Settings state;
    state.speed = "14400";
    EXPECT_EQ(set_up_port(port, state), std::nullopt);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(port.config(), com1_config(14400));
}

// What the port is handed, seen from the port's side: each open's config, and the failure the
// test gives it.
class ConfigLog : public NullPort {
  public:
    explicit ConfigLog(int fail_with) : fail_(fail_with) {}
    PortError open(const PortConfig& config) override {
        opened.push_back(config);
        return PortError{fail_};
    }

    std::vector<PortConfig> opened;

  private:
    int fail_;
};

TEST(PortSetupConfig, TheWholeConfigGoesToOneOpeningAndItsFailureIsShown) {
    Settings state;
    state.port = ComPort{3};
    state.speed = "4800";
    state.line_format = line_format(7, Parity::kEven, 2, FlowControl::kXonXoff);
    const PortConfig expected =
        config_for(ComPort{3}, 4800, line_format(7, Parity::kEven, 2, FlowControl::kXonXoff));

    ConfigLog good(0);
    EXPECT_EQ(set_up_port(good, state), std::nullopt);
    EXPECT_EQ(good.opened, std::vector<PortConfig>{expected});

    ConfigLog failing(108);
    EXPECT_EQ(messages_of(set_up_port(failing, state)),
              std::vector<std::string>{"Error : <COM3> 108"});
    EXPECT_EQ(failing.opened, std::vector<PortConfig>{expected});
}

// A speed text that is no speed is refused before the port is asked anything.
TEST(PortSetupConfig, NoSpeedNeverReachesThePort) {
    Settings state;
    state.port = ComPort{3};
    state.speed = "96OO";
    ConfigLog port(0);
    EXPECT_EQ(messages_of(set_up_port(port, state)), std::vector<std::string>{"Error : <COM3> 22"});
    EXPECT_TRUE(port.opened.empty());
}

// A device path is handed over as the device path, and its failure names it, without the
// advice a COM number gets.
TEST(PortSetupConfig, ADevicePathIsHandedOverAndNamedAsIt) {
    Settings state;
    state.port = DevicePath{"/dev/serial/by-id/usb-X-if00-port0"};
    ConfigLog port(2);
    const auto failure = set_up_port(port, state);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Error : </dev/serial/by-id/usb-X-if00-port0> 2");
    EXPECT_EQ(failure->informative, "");
    EXPECT_EQ(port.opened, std::vector<PortConfig>{
                               config_for(DevicePath{"/dev/serial/by-id/usb-X-if00-port0"})});
}

TEST(PortConfigOf, TheSettingsPortSpeedAndFormat) {
    struct Case {
        PortLocation port;
        const char* speed;
        LineFormat format;
        PortConfig config;
    } cases[] = {
        {ComPort{1}, "9600", {}, config_for(ComPort{1})},
        {ComPort{6}, "9600", line_format(7, Parity::kEven, 1),
         config_for(ComPort{6}, 9600, line_format(7, Parity::kEven, 1))},
        {ComPort{1}, "115200", line_format(8, Parity::kOdd, 2, FlowControl::kRtsCts),
         config_for(ComPort{1}, 115200, line_format(8, Parity::kOdd, 2, FlowControl::kRtsCts))},
        {DevicePath{"/dev/ttyXYZ0"}, "4800", {}, config_for(DevicePath{"/dev/ttyXYZ0"}, 4800)},
    };
    for (const Case& c : cases) {
        Settings state;
        state.port = c.port;
        state.speed = c.speed;
        state.line_format = c.format;
        const auto config = port_config(state);
        ASSERT_TRUE(std::holds_alternative<PortConfig>(config)) << c.speed;
        EXPECT_EQ(std::get<PortConfig>(config), c.config) << c.speed;
    }
}

// The speed as a whole number in decimal digits above 0 that 32 bits hold; anything else is
// refused with 22, which is the number the message shows.
TEST(PortConfigOf, ASpeedTextThatIsNoSpeedIs22) {
    const struct {
        const char* text;
        std::uint32_t speed;
    } speeds[] = {
        {"9600", 9600}, {"14400", 14400}, {"1", 1}, {"4294967295", 4294967295U}, {"009600", 9600}};
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(speed_of(c.text), c.speed);
        Settings state;
        state.speed = c.text;
        ASSERT_TRUE(std::holds_alternative<PortConfig>(port_config(state)));
        EXPECT_EQ(std::get<PortConfig>(port_config(state)).speed, c.speed);
    }
    for (const char* text : {"abc", "", "96OO", "0", "000", "-1", "-9600", "+9600", "9600.5",
                             "4294967296", "99999999999", "9600 ", " 9600", "9600,N,8,1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(speed_of(text), std::nullopt);
        Settings state;
        state.speed = text;
        const auto config = port_config(state);
        ASSERT_TRUE(std::holds_alternative<PortError>(config));
        EXPECT_EQ(std::get<PortError>(config).number, 22);
    }
}

// A run at a speed the line refuses, after one that opened the line: the line stays closed,
// never opened at the speed before.
TEST_F(PortFixture, RefusedSpeedAfterAGoodRunLeavesTheLineClosed) {
    Settings state;
    ASSERT_EQ(set_up_port(port, state), std::nullopt);
    ASSERT_TRUE(port.is_open());
    port.close();

    state.speed = "abc";
    EXPECT_EQ(messages_of(set_up_port(port, state)), std::vector<std::string>{"Error : <COM1> 22"});
    EXPECT_FALSE(port.is_open());
}

}  // namespace
}  // namespace sorvanta::test
