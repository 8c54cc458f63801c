// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the line: its speed and format, exclusivity and failure numbers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <QTest>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "core/settings.h"
#include "serial/line_termios.h"
#include "serial/port_names.h"
#include "tests/serial/port_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

using Line = PortFixture;

std::uint32_t line_speed(int fd) {
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    EXPECT_EQ(line_termios::read_speed(fd, in, out), 0);
    EXPECT_EQ(in, out);
    return out;
}

TEST_F(Line, AnyWholeNumberSpeedIsSetOnTheLine) {
    for (const std::uint32_t speed : {300U, 9600U, 14400U, 115200U, 250000U}) {
        SCOPED_TRACE(speed);
        open(speed);
        EXPECT_EQ(line_speed(instrument.master_fd()), speed);
        port.close();
        EXPECT_FALSE(port.is_open());
    }
}

// An open port given a config again is closed first and opened with the new one; what waited
// from the first opening is gone.
TEST_F(Line, OpeningAnOpenPortClosesItAndOpensItWithTheNewConfig) {
    open(9600);
    ASSERT_TRUE(instrument.write_all("old"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.waiting() == 3; }, kPatienceMs));
    ASSERT_EQ(port.open(com1_config(14400)).number, 0);
    EXPECT_TRUE(port.is_open());
    EXPECT_EQ(line_speed(instrument.master_fd()), 14400U);
    EXPECT_EQ(port.config(), com1_config(14400));
    ASSERT_TRUE(instrument.write_all("new"));
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.read(0).bytes;
            return received.size() >= 3;
        },
        kPatienceMs));
    EXPECT_EQ(received, "new");
}

// Raw 8N1: nothing the line delivers is translated, stripped, dropped or echoed.
TEST_F(Line, LineIsRawEightBitsNoParityOneStop) {
    // Start from a cooked line, as a terminal leaves it.
    termios cooked{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &cooked), 0);
    cooked.c_iflag |= ICRNL | IGNPAR | ISTRIP | INPCK | IXON;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_cflag |= PARENB | CSTOPB | CRTSCTS;
    ASSERT_EQ(tcsetattr(instrument.master_fd(), TCSANOW, &cooked), 0);

    open();
    termios t{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &t), 0);
    EXPECT_EQ(t.c_iflag & (IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                           ICRNL | IXON | IXOFF),
              0U);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0U);
    EXPECT_EQ(t.c_oflag & OPOST, 0U);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
}

TEST_F(Line, ClosingRestoresTheLineAsItWas) {
    termios before{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &before), 0);
    before.c_lflag |= ICANON | ECHO;
    before.c_iflag |= ICRNL;
    cfsetspeed(&before, B4800);
    ASSERT_EQ(tcsetattr(instrument.master_fd(), TCSANOW, &before), 0);

    open(14400);
    port.close();

    termios after{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    EXPECT_EQ(after.c_iflag & ICRNL, static_cast<tcflag_t>(ICRNL));
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));
}

// A config the line cannot take fails before anything is opened, and the next opening is not
// touched by it.
TEST_F(Line, ConfigTheLineCannotTakeFailsWith22) {
    const LineFormat bad_formats[] = {
        line_format(4, Parity::kNone, 1), line_format(9, Parity::kNone, 1),
        line_format(8, Parity::kNone, 0), line_format(8, Parity::kNone, 3)};
    EXPECT_EQ(port.open(com1_config(0)).number, 22);
    EXPECT_FALSE(port.is_open());
    for (const LineFormat& format : bad_formats) {
        SCOPED_TRACE(format_text(format));
        EXPECT_EQ(port.open(com1_config(9600, format)).number, 22);
        EXPECT_FALSE(port.is_open());
    }
    // Nobody holds the line meanwhile: another port opens it.
    SerialPort other(ticker, clock.clock());
    ASSERT_EQ(other.open(com1_config(4800)).number, 0);
    EXPECT_EQ(line_speed(instrument.master_fd()), 4800U);
}

TEST_F(Line, PortWithoutDeviceFailsWith2) {
    // Nothing at the alias path of COM200, so it falls through to a device that is not there.
    EXPECT_EQ(port.open(config_for(ComPort{200})).number, 2);
    EXPECT_FALSE(port.is_open());

    EXPECT_EQ(port.open(config_for(ComPort{0})).number, 2);

    // A broken alias; one to something that is no serial line is 19 (HostilePort).
    ASSERT_EQ(::symlink(config.file("gone").c_str(), port_alias_path(5).c_str()), 0);
    EXPECT_EQ(port.open(config_for(ComPort{5})).number, 2);
    EXPECT_FALSE(port.is_open());

    // A device server's address is no serial line.
    EXPECT_EQ(port.open(config_for(NetworkAddress{"tcp", "127.0.0.1", 4001})).number, 2);
    EXPECT_FALSE(port.is_open());
}

TEST_F(Line, PortWithoutPermissionFailsWith13) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens the line whatever its permissions";
    }
    ASSERT_EQ(::chmod(instrument.slave_path().c_str(), 0), 0);
    EXPECT_EQ(port.open(com1_config()).number, 13);
}

TEST_F(Line, SecondOpenFailsWith16) {
    open();
    SerialPort second(ticker, clock.clock());
    EXPECT_EQ(second.open(com1_config()).number, 16);
    EXPECT_FALSE(second.is_open());

    ASSERT_TRUE(instrument.write_all("still mine"));
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.read(0).bytes;
            return received.size() >= 10;
        },
        kPatienceMs));
    EXPECT_EQ(received, "still mine");
}

// Another COM number given while open: the line open is let go first, whether or not the other
// opens.
TEST_F(Line, AnotherPortOpenedWhileOpenLetsTheFirstGo) {
    open();
    EXPECT_EQ(port.open(config_for(ComPort{200})).number, 2);
    EXPECT_FALSE(port.is_open());
    SerialPort other(ticker, clock.clock());
    EXPECT_EQ(other.open(com1_config()).number, 0);
}

// Where the last opening led, whether or not it opened: a COM number's device (its alias here),
// or nothing before any opening.
TEST_F(Line, WhereIsTheDeviceTheLastOpeningTried) {
    EXPECT_EQ(port.where(), "");
    open();
    EXPECT_EQ(port.where(), port_alias_path(1));
    EXPECT_EQ(port.open(config_for(ComPort{200})).number, 2);
    // Where the number leads in the test's own empty device tree: nothing there to open.
    const std::string traditional = no_devices.path() + "/dev/ttyS";
    EXPECT_EQ(port.where(), traditional + "199");
    EXPECT_EQ(port.device_of(ComPort{3}), traditional + "2");
}

// DTR and RTS are raised at every opening. A pseudo-terminal has no modem-control lines;
// raising them on it is no failure.
TEST_F(Line, MissingModemLinesAreNoFailure) {
    open();
    port.close();
    open();
}

// Each line format on the line once the port has opened it. A pseudo-terminal's driver keeps
// every line at 8 bits without PARENB whatever it is asked (serial/line_termios is tested for
// those two flags); the rest it holds as set, and the port holds the whole format.
struct FormatCase {
    const char* name;
    LineFormat format;
    bool odd;    // PARODD
    bool fixed;  // CMSPAR: mark or space
    bool two_stop_bits;
    bool rts_cts;
    bool xon_xoff;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class LineFormatOnTheLine : public PortFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(LineFormatOnTheLine, IsWhatTheLineHolds) {
    const FormatCase& c = GetParam();
    // From a line left with everything the other way, as another program may leave it.
    termios before{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &before), 0);
    before.c_cflag |= PARODD | CMSPAR | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF | INPCK;
    before.c_cc[VSTART] = 'q';
    before.c_cc[VSTOP] = 's';
    ASSERT_EQ(tcsetattr(instrument.master_fd(), TCSANOW, &before), 0);

    open(9600, c.format);
    EXPECT_EQ(port.config().format, c.format);

    termios t{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &t), 0);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.fixed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop_bits);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rts_cts);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.xon_xoff ? tcflag_t{IXON | IXOFF} : 0U);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    // Parity is generated and expected, never checked: no byte is dropped or replaced.
    EXPECT_EQ(t.c_iflag & (INPCK | IGNPAR | PARMRK | ISTRIP), 0U);
}

constexpr LineFormat format(int data, Parity parity, int stop, FlowControl flow) {
    return line_format(data, parity, stop, flow);
}

const FormatCase kFormatCases[] = {
    {"EightNoneOne", {}, false, false, false, false, false},
    {"SevenEvenOne", format(7, Parity::kEven, 1, FlowControl::kNone), false, false, false, false,
     false},
    {"SevenOddTwo", format(7, Parity::kOdd, 2, FlowControl::kNone), true, false, true, false,
     false},
    {"EightNoneTwo", format(8, Parity::kNone, 2, FlowControl::kNone), false, false, true, false,
     false},
    {"RtsCts", format(8, Parity::kNone, 1, FlowControl::kRtsCts), false, false, false, true, false},
    {"XonXoff", format(8, Parity::kEven, 1, FlowControl::kXonXoff), false, false, false, false,
     true},
    {"FiveMarkOne", format(5, Parity::kMark, 1, FlowControl::kNone), true, true, false, false,
     false},
    {"SixSpaceTwo", format(6, Parity::kSpace, 2, FlowControl::kNone), false, true, true, false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineFormatOnTheLine, ::testing::ValuesIn(kFormatCases),
                         case_name<FormatCase>);

// Flow control chosen for the next opening reaches the line, and goes again.
TEST_F(Line, ReopeningWithAnotherFlowControlChangesTheLine) {
    const auto flags = [this] {
        termios t{};
        EXPECT_EQ(tcgetattr(instrument.master_fd(), &t), 0);
        return std::pair{(t.c_cflag & CRTSCTS) != 0, (t.c_iflag & (IXON | IXOFF)) != 0};
    };
    open(9600, line_format(8, Parity::kNone, 1, FlowControl::kRtsCts));
    EXPECT_EQ(flags(), std::pair(true, false));
    open(9600, line_format(8, Parity::kNone, 1, FlowControl::kXonXoff));
    EXPECT_EQ(flags(), std::pair(false, true));
    open(9600, line_format(8, Parity::kNone, 1, FlowControl::kNone));
    EXPECT_EQ(flags(), std::pair(false, false));
    EXPECT_EQ(port.config().format.flow_control, FlowControl::kNone);
}

}  // namespace
}  // namespace sorvanta::test
