// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the line: its settings, exclusivity and failure numbers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <QTest>

#include <cstdint>
#include <string>

#include "serial/line_termios.h"
#include "serial/port_names.h"
#include "tests/serial/port_fixture.h"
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
        open(std::to_string(speed) + ",N,8,1");
        EXPECT_EQ(line_speed(instrument.master_fd()), speed);
        ASSERT_EQ(port.PortOpen(false), 0);
    }
}

TEST_F(Line, SettingsWhileOpenChangeTheLineAtOnce) {
    open("9600,N,8,1");
    ASSERT_EQ(port.LineSettings("14400,N,8,1"), 0);
    EXPECT_EQ(line_speed(instrument.master_fd()), 14400U);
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

    open("14400,N,8,1");
    ASSERT_EQ(port.PortOpen(false), 0);

    termios after{};
    ASSERT_EQ(tcgetattr(instrument.master_fd(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    EXPECT_EQ(after.c_iflag & ICRNL, static_cast<tcflag_t>(ICRNL));
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));
}

TEST_F(Line, InvalidSettingsFailWith22) {
    ASSERT_EQ(port.LineSettings("4800,N,8,1"), 0);
    for (const char* text : {"abc,N,8,1", ",N,8,1", "96OO,N,8,1", "0,N,8,1", "-9600,N,8,1", "9600",
                             "9600,N,8", "9600,N,8,1,", "9600,X,8,1", "9600,N,9,1", "9600,N,8,3",
                             " 9600,N,8,1", "99999999999,N,8,1", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(port.LineSettings(text), 22);
    }
    EXPECT_EQ(port.line_mode().speed, 4800U);
    ASSERT_EQ(port.PortOpen(true), 0);
    EXPECT_EQ(line_speed(instrument.master_fd()), 4800U);
}

TEST_F(Line, PortWithoutDeviceFailsWith2) {
    // Nothing at the alias path of COM200, so it falls through to a device that is not there.
    ASSERT_EQ(port.CommPort(200), 0);
    EXPECT_EQ(port.PortOpen(true), 2);
    EXPECT_FALSE(port.PortOpen());

    ASSERT_EQ(port.CommPort(0), 0);
    EXPECT_EQ(port.PortOpen(true), 2);

    // A broken alias and an alias to something that is no serial line.
    ASSERT_EQ(::symlink(config.file("gone").c_str(), port_alias_path(5).c_str()), 0);
    ASSERT_EQ(port.CommPort(5), 0);
    EXPECT_EQ(port.PortOpen(true), 2);
    write_file(config.file("plain"), "not a line");
    ASSERT_EQ(::symlink(config.file("plain").c_str(), port_alias_path(6).c_str()), 0);
    ASSERT_EQ(port.CommPort(6), 0);
    EXPECT_EQ(port.PortOpen(true), 2);
    EXPECT_FALSE(port.PortOpen());
}

TEST_F(Line, PortWithoutPermissionFailsWith13) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens the line whatever its permissions";
    }
    ASSERT_EQ(::chmod(instrument.slave_path().c_str(), 0), 0);
    ASSERT_EQ(port.CommPort(1), 0);
    EXPECT_EQ(port.PortOpen(true), 13);
}

TEST_F(Line, SecondOpenFailsWith16) {
    open();
    SerialPort second;
    ASSERT_EQ(second.CommPort(1), 0);
    EXPECT_EQ(second.PortOpen(true), 16);
    EXPECT_FALSE(second.PortOpen());

    ASSERT_TRUE(instrument.write_all("still mine"));
    ASSERT_EQ(port.InputLen(0), 0);
    std::string received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += port.Input();
            return received.size() >= 10;
        },
        kPatienceMs));
    EXPECT_EQ(received, "still mine");
}

TEST_F(Line, PortNumberCannotChangeWhileOpen) {
    open();
    EXPECT_EQ(port.CommPort(1), 0);
    EXPECT_EQ(port.CommPort(2), 16);
    EXPECT_EQ(port.CommPort(), 1);
}

// A pseudo-terminal has no modem-control lines; raising DTR and RTS on it is no failure.
TEST_F(Line, MissingModemLinesAreNoFailure) {
    ASSERT_EQ(port.DTREnable(true), 0);
    ASSERT_EQ(port.RTSEnable(true), 0);
    open();
    EXPECT_EQ(port.DTREnable(false), 0);
    EXPECT_EQ(port.RTSEnable(true), 0);
}

}  // namespace
}  // namespace sorvanta::test
