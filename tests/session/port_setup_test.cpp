// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_setup.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <termios.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/texts.h"
#include "serial/line_termios.h"
#include "serial/port_names.h"
#include "tests/serial/port_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_devices.h"
#include "tests/support/null_port.h"
#include "tests/support/recording_listener.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Over the real component and a pseudo-terminal aliased as COM1.
struct SetUpCase {
    const char* name;
    std::int16_t com_port;
    const char* speed;
    bool held_elsewhere;
    std::vector<std::string> messages;
    bool opened;
};

void PrintTo(const SetUpCase& c, std::ostream* os) {
    *os << c.name;
}

class InitComm : public PortFixture, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(InitComm, ReportsTheLastFailureOfTheSetUpOnce) {
    const SetUpCase& c = GetParam();
    Settings state;
    state.com_port = c.com_port;
    state.speed = c.speed;
    RecordingObservers window;
    SerialPort holder;
    if (c.held_elsewhere) {
        ASSERT_EQ(holder.CommPort(1), 0);
        ASSERT_EQ(holder.PortOpen(true), 0);
    }

    set_up_port(port, state, window);

    EXPECT_EQ(window.messages, c.messages);
    EXPECT_EQ(port.PortOpen(), c.opened);
    EXPECT_EQ(port.CommPort(), c.com_port);
}

const SetUpCase kSetUpCases[] = {
    {"PlainSpeed", 1, "9600", false, {}, true},
    {"OtherSpeed", 1, "4800", false, {}, true},
    // A text that is no speed fails the settings, and the line is not opened at all: at the
    // speed it had before it would make garbage records.
    {"LettersForSpeed", 1, "abc", false, {"Error : <COM1> 22"}, false},
    {"EmptySpeed", 1, "", false, {"Error : <COM1> 22"}, false},
    {"LetterOInSpeed", 1, "96OO", false, {"Error : <COM1> 22"}, false},
    {"ZeroSpeed", 1, "0", false, {"Error : <COM1> 22"}, false},
    {"NoDevice", 200, "9600", false, {"Error : <COM200> 2"}, false},
    // The open is not tried, so the settings' number is the one shown.
    {"NoDeviceAndNoSpeed", 200, "abc", false, {"Error : <COM200> 22"}, false},
    {"TwoDigitPort", 12, "9600", false, {"Error : <COM12> 2"}, false},
    {"Busy", 1, "9600", true, {"Error : <COM1> 16"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitComm, ::testing::ValuesIn(kSetUpCases), case_name<SetUpCase>);

// Below the message, over the real component: what the number led to and what the failure means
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

class InitCommBox : public PortFixture, public ::testing::WithParamInterface<BoxCase> {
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
        };
        for (const auto& [field, value] : fields) {
            for (auto at = text.find(field); at != std::string::npos; at = text.find(field)) {
                text.replace(at, field.size(), value);
            }
        }
        return text;
    }
};

TEST_P(InitCommBox, SaysWhatTheNumberMeansOnTheDevice) {
    const BoxCase& c = GetParam();
    Settings state;
    state.com_port = c.com_port;
    state.speed = c.speed;
    RecordingObservers window;
    SerialPort holder;
    if (c.held_elsewhere) {
        ASSERT_EQ(holder.CommPort(1), 0);
        ASSERT_EQ(holder.PortOpen(true), 0);
    }

    set_up_port(port, state, window);

    ASSERT_EQ(window.informative_texts.size(), 1u);
    const std::string& said = window.informative_texts.front();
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
    {"NoDevice", 200, "9600", false, {"COM200 leads to /dev/ttyS199. There is no device there: "}},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitCommBox, ::testing::ValuesIn(kBoxCases), case_name<BoxCase>);

// A machine whose first UART is the kernel's console: COM1 without an alias is refused as busy,
// and the line behind it is never opened.
TEST(InitCommOnConsole, ReportsTheConsoleAsBusy) {
    FakeDevices devices;
    PtyInstrument console_line;
    devices.link_node("ttyS0", console_line.slave_path());
    devices.set_console("tty0 ttyS0");
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    SerialPort port;
    port.set_device_root(devices.root());
    Settings state;
    state.com_port = 1;
    RecordingObservers window;

    set_up_port(port, state, window);

    EXPECT_EQ(window.messages, (std::vector<std::string>{"Error : <COM1> 16"}));
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(PortFixture, InitCommSetsTheChosenSpeedOnTheLine) {
    Settings state;
    state.speed = "14400";
    RecordingObservers window;
    set_up_port(port, state, window);
    ASSERT_TRUE(window.messages.empty());
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    ASSERT_EQ(line_termios::read_speed(instrument.master_fd(), in, out), 0);
    EXPECT_EQ(out, 14400U);
    EXPECT_EQ(port.line_mode(), (LineMode{14400, LineParity::kNone, 8, StopBits::kOne}));
}

// The order of the steps and their values, seen from the component's side.
class StepLog : public NullPort {
  public:
    explicit StepLog(int fail_with) : fail_(fail_with) {}
    int CommPort(std::int16_t port) override { return log("CommPort " + std::to_string(port)); }
    [[nodiscard]] std::int16_t CommPort() const override { return 0; }
    int LineSettings(std::string_view text) override { return log("Settings " + std::string(text)); }
    int Handshaking(FlowControl flow) override {
        return log("Handshaking " + std::string(text::flow_control_name(flow)));
    }
    int InputLen(int n) override { return log("InputLen " + std::to_string(n)); }
    int DTREnable(bool on) override { return log(std::string("DTREnable ") + (on ? "1" : "0")); }
    int RTSEnable(bool on) override { return log(std::string("RTSEnable ") + (on ? "1" : "0")); }
    int RThreshold(int n) override { return log("RThreshold " + std::to_string(n)); }
    int SThreshold(int n) override { return log("SThreshold " + std::to_string(n)); }
    int PortOpen(bool open) override { return log(std::string("PortOpen ") + (open ? "1" : "0")); }
    [[nodiscard]] bool PortOpen() const override { return false; }

    std::vector<std::string> steps;

  private:
    // Each step fails with a number of its own, so the message shows which one was last.
    int log(std::string step) {
        steps.push_back(std::move(step));
        return fail_ == 0 ? 0 : fail_ + static_cast<int>(steps.size());
    }
    int fail_;
};

TEST(InitCommSteps, AllStepsInOrderAndTheLastFailureShown) {
    const std::vector<std::string> expected = {
        "CommPort 3",  "Settings 4800,E,7,2", "Handshaking XON/XOFF", "InputLen 1", "DTREnable 1",
        "RTSEnable 1", "RThreshold 1",        "SThreshold 1",         "PortOpen 1",
    };
    Settings state;
    state.com_port = 3;
    state.speed = "4800";
    state.line_format = {7, Parity::kEven, 2, FlowControl::kXonXoff};

    StepLog good(0);
    RecordingObservers quiet;
    set_up_port(good, state, quiet);
    EXPECT_EQ(good.steps, expected);
    EXPECT_TRUE(quiet.messages.empty());

    // Every step after a failing one still runs, but the line whose settings were refused is
    // not opened.
    StepLog failing(100);
    RecordingObservers window;
    set_up_port(failing, state, window);
    EXPECT_EQ(failing.steps, std::vector<std::string>(expected.begin(), expected.end() - 1));
    EXPECT_EQ(window.messages, std::vector<std::string>{"Error : <COM3> 108"});
    EXPECT_EQ(window.beeps, 0);
}

TEST(PortSettingsText, SpeedAsChosenThenParityDataAndStopBits) {
    struct Case {
        const char* speed;
        LineFormat format;
        const char* text;
    } cases[] = {
        {"9600", {}, "9600,N,8,1"},
        {"9600", {7, Parity::kEven, 1, FlowControl::kNone}, "9600,E,7,1"},
        {"115200", {8, Parity::kOdd, 2, FlowControl::kRtsCts}, "115200,O,8,2"},
        {"abc", {7, Parity::kNone, 2, FlowControl::kXonXoff}, "abc,N,7,2"},
    };
    for (const Case& c : cases) {
        Settings state;
        state.speed = c.speed;
        state.line_format = c.format;
        EXPECT_EQ(port_settings_text(state), c.text);
    }
}

// Each line format on the line once set_up_port has opened it. A pseudo-terminal's driver keeps
// every line at 8 bits without PARENB whatever it is asked (serial/line_termios is tested for
// those two flags); the rest it holds as set, and the component holds the whole format.
struct FormatCase {
    const char* name;
    LineFormat format;
    LineMode mode;  // what the component is set to
    bool odd;       // PARODD
    bool two_stop_bits;
    bool rts_cts;
    bool xon_xoff;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class InitCommFormat : public PortFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(InitCommFormat, IsWhatTheLineHolds) {
    const FormatCase& c = GetParam();
    // From a line left with everything the other way, as another program may leave it.
    termios before{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &before), 0);
    before.c_cflag |= PARODD | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF | INPCK;
    before.c_cc[VSTART] = 'q';
    before.c_cc[VSTOP] = 's';
    ASSERT_EQ(tcsetattr(instrument.master_fd(), TCSANOW, &before), 0);

    Settings state;
    state.line_format = c.format;
    RecordingObservers window;
    set_up_port(port, state, window);
    ASSERT_TRUE(window.messages.empty()) << window.messages.front();
    ASSERT_TRUE(port.PortOpen());
    EXPECT_EQ(port.line_mode(), c.mode);
    EXPECT_EQ(port.handshaking(), c.format.flow_control);

    termios t{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &t), 0);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rts_cts);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.xon_xoff ? tcflag_t{IXON | IXOFF} : 0U);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    // Parity is generated and expected, never checked: no byte is dropped or replaced.
    EXPECT_EQ(t.c_iflag & (INPCK | IGNPAR | PARMRK | ISTRIP), 0U);
}

constexpr LineFormat format(int data, Parity parity, int stop, FlowControl flow) {
    return LineFormat{data, parity, stop, flow};
}
constexpr LineMode mode(int data, LineParity parity, StopBits stop) {
    return LineMode{9600, parity, data, stop};
}

const FormatCase kFormatCases[] = {
    {"EightNoneOne", {}, mode(8, LineParity::kNone, StopBits::kOne), false, false, false, false},
    {"SevenEvenOne", format(7, Parity::kEven, 1, FlowControl::kNone),
     mode(7, LineParity::kEven, StopBits::kOne), false, false, false, false},
    {"SevenOddTwo", format(7, Parity::kOdd, 2, FlowControl::kNone),
     mode(7, LineParity::kOdd, StopBits::kTwo), true, true, false, false},
    {"EightNoneTwo", format(8, Parity::kNone, 2, FlowControl::kNone),
     mode(8, LineParity::kNone, StopBits::kTwo), false, true, false, false},
    {"RtsCts", format(8, Parity::kNone, 1, FlowControl::kRtsCts),
     mode(8, LineParity::kNone, StopBits::kOne), false, false, true, false},
    {"XonXoff", format(8, Parity::kEven, 1, FlowControl::kXonXoff),
     mode(8, LineParity::kEven, StopBits::kOne), false, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitCommFormat, ::testing::ValuesIn(kFormatCases),
                         case_name<FormatCase>);

// Flow control chosen while the line is open reaches it at once, and goes again.
TEST_F(PortFixture, HandshakingChangesTheOpenLine) {
    open();
    const auto flags = [this] {
        termios t{};
        EXPECT_EQ(tcgetattr(instrument.master_fd(), &t), 0);
        return std::pair{(t.c_cflag & CRTSCTS) != 0, (t.c_iflag & (IXON | IXOFF)) != 0};
    };
    ASSERT_EQ(port.Handshaking(FlowControl::kRtsCts), 0);
    EXPECT_EQ(flags(), std::pair(true, false));
    ASSERT_EQ(port.Handshaking(FlowControl::kXonXoff), 0);
    EXPECT_EQ(flags(), std::pair(false, true));
    ASSERT_EQ(port.Handshaking(FlowControl::kNone), 0);
    EXPECT_EQ(flags(), std::pair(false, false));
    EXPECT_EQ(port.handshaking(), FlowControl::kNone);
}

// A run at a speed the driver refuses, after one that opened the line: the line stays closed,
// never opened at the speed before.
TEST_F(PortFixture, RefusedSpeedAfterAGoodRunLeavesTheLineClosed) {
    Settings state;
    RecordingObservers window;
    set_up_port(port, state, window);
    ASSERT_TRUE(port.PortOpen());
    ASSERT_EQ(port.PortOpen(false), 0);

    state.speed = "abc";
    set_up_port(port, state, window);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(window.messages, std::vector<std::string>{"Error : <COM1> 22"});
}

}  // namespace
}  // namespace sorvanta::test
