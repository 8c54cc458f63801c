// SPDX-License-Identifier: GPL-3.0-or-later
// The network port against real device servers on loopback, each over a pseudo-terminal the
// test holds as the instrument: ser2net, and an RFC 2217 server on pyserial.
#include <termios.h>

#include <gtest/gtest.h>

#include <QTest>
#include <cerrno>
#include <string>

#include "tests/net/port_fixture.h"
#include "tests/support/device_servers.h"

namespace sorvanta {
namespace {

using Accepter = test::Ser2net::Accepter;
using State = NetworkPort::State;

std::string every_byte() {
    std::string out;
    for (int v = 0; v < 256; ++v) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

std::string records(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += std::to_string(100000 + i) + ",+0001.037 g\r\n";
    }
    return out;
}

NetworkAddress rfc2217_at(std::uint16_t port) {
    return NetworkAddress{"rfc2217", "127.0.0.1", port};
}

NetworkAddress tcp_at(std::uint16_t port) {
    return NetworkAddress{"tcp", "127.0.0.1", port};
}

class DeviceServerTest : public test::NetworkPortTest {
  protected:
    // The line as the server left it, read on the instrument's side.
    termios line() {
        termios t{};
        EXPECT_EQ(tcgetattr(instrument->master_fd(), &t), 0);
        return t;
    }

    // Sends from the instrument and waits until the port has all of it.
    void instrument_sends(const std::string& bytes) {
        ASSERT_TRUE(instrument->write_all(bytes));
        ASSERT_TRUE(wait_for_received(listener.received.size() + bytes.size()))
            << listener.received.size();
    }

    PtyInstrument* instrument = nullptr;
};

class Ser2netTest : public DeviceServerTest {
  protected:
    void SetUp() override {
        if (test::Ser2net::program().empty()) {
            GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
        }
    }
    void start(Accepter accepter) {
        server = std::make_unique<test::Ser2net>(accepter);
        ASSERT_TRUE(server->start()) << server->error();
        instrument = &server->instrument();
    }

    std::unique_ptr<test::Ser2net> server;
};

TEST_F(Ser2netTest, SetsTheLineUpRemotely) {
    start(Accepter::kRfc2217);
    struct Row {
        const char* name;
        std::uint32_t speed;
        speed_t constant;
        LineFormat format;
    };
    // A pseudo-terminal shows 8 data bits and no parity whatever it is asked (Linux forces
    // them, some kernels refuse the change), so those are seen in the server's answers alone:
    // the line comes up only if each matches. The speed and the stop bits are seen on the line.
    const Row rows[] = {
        {"19200 7E1", 19200, B19200, LineFormat{7, Parity::kEven, 1, FlowControl::kNone}},
        {"57600 8N2", 57600, B57600, LineFormat{8, Parity::kNone, 2, FlowControl::kNone}},
        {"4800 7O1", 4800, B4800, LineFormat{7, Parity::kOdd, 1, FlowControl::kNone}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(open(rfc2217_at(server->port()), row.speed, row.format), PortError{});
        ASSERT_TRUE(wait_for(State::kConnected))
            << static_cast<int>(port.state()) << " failure " << port.failure().number;
        const termios t = line();
        EXPECT_EQ(cfgetospeed(&t), row.constant);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, row.format.stop_bits == 2);
        port.close();
    }
}

TEST_F(Ser2netTest, CarriesRecordsByteForByte) {
    start(Accepter::kRfc2217);
    ASSERT_EQ(open(rfc2217_at(server->port()), 115200), PortError{});
    ASSERT_TRUE(wait_for(State::kConnected)) << port.failure().number;

    // Every byte value (0xFF travels doubled and comes out single), a bare CR and CR NUL,
    // which a Telnet stream out of binary mode would change.
    const std::string data = records(200) + every_byte() + "\r" + std::string(1, '\0') + "x\r\n";
    instrument_sends(data);
    EXPECT_EQ(listener.received, data);

    const std::string command = "\xFF\xFE?R" + every_byte() + "\r\n";
    ASSERT_EQ(port.write(command), PortError{});
    EXPECT_EQ(instrument->read_at_least(command.size(), std::chrono::seconds(20)), command);
}

TEST_F(Ser2netTest, AServerKilledMidStreamLeavesEveryByteReadable) {
    start(Accepter::kRfc2217);
    listener.take = false;
    ASSERT_EQ(open(rfc2217_at(server->port())), PortError{});
    ASSERT_TRUE(wait_for(State::kConnected)) << port.failure().number;
    const std::string sent = records(3000);
    ASSERT_TRUE(instrument->write_all(sent));
    ASSERT_TRUE(wait_for_waiting(sent.size()));

    server->kill();
    ASSERT_TRUE(wait_for(LineEvent::kHangUp));
    EXPECT_FALSE(port.is_open());
    EXPECT_TRUE(port.reached());
    EXPECT_EQ(port.read(0).bytes, sent);
}

TEST_F(Ser2netTest, APlainTcpAccepterCarriesTheBytesAsTheyCome) {
    start(Accepter::kTcp);
    ASSERT_EQ(open(tcp_at(server->port())), PortError{});
    ASSERT_TRUE(wait_for(State::kConnected));
    const std::string data = records(50) + every_byte();
    instrument_sends(data);
    EXPECT_EQ(listener.received, data);
    ASSERT_EQ(port.write("\xFF"
                         "A\r"),
              PortError{});
    EXPECT_EQ(instrument->read_at_least(3, std::chrono::seconds(20)),
              "\xFF"
              "A\r");
}

TEST_F(Ser2netTest, APlainTcpAccepterIsNoComPortServer) {
    start(Accepter::kTcp);
    ASSERT_EQ(open(rfc2217_at(server->port())), PortError{});
    ASSERT_TRUE(wait_for(State::kSettingUp));
    ASSERT_TRUE(instrument->write_all(records(3)));
    QTest::qWait(100);
    EXPECT_EQ(port.waiting(), 0U);
    ticker.advance(NetworkPort::kSetUpTimeout);
    ASSERT_TRUE(wait_for(LineEvent::kHangUp));
    EXPECT_EQ(port.failure(), PortError{EPROTONOSUPPORT});
    EXPECT_FALSE(port.reached());
}

TEST_F(Ser2netTest, AnswersTheQuestionToAQuietLink) {
    start(Accepter::kRfc2217);
    ASSERT_EQ(open(rfc2217_at(server->port())), PortError{});
    ASSERT_TRUE(wait_for(State::kConnected));
    // A minute of silence from the instrument, a second at a time with the loop running in
    // between: the server is asked several times and answers each time.
    const auto minute = NetworkPort::kQuietBeforeProbe * 4;
    for (auto quiet = std::chrono::milliseconds(0); quiet < minute;
         quiet += std::chrono::seconds(1)) {
        ticker.advance(std::chrono::seconds(1));
        QTest::qWait(50);
        ASSERT_TRUE(port.is_open()) << "after " << quiet.count() << " ms";
    }
    EXPECT_TRUE(listener.events.empty());
}

class PyserialServerTest : public DeviceServerTest {
  protected:
    void SetUp() override {
        if (test::PyserialServer::python().empty()) {
            GTEST_SKIP() << "pyserial is not installed for " << SORVANTA_PYSERIAL_PYTHON
                         << " (Debian package python3-serial)";
        }
    }
    void start(std::vector<std::string> options = {}) {
        server = std::make_unique<test::PyserialServer>(std::move(options));
        ASSERT_TRUE(server->start()) << server->error();
        instrument = &server->instrument();
    }

    std::unique_ptr<test::PyserialServer> server;
};

TEST_F(PyserialServerTest, SetsTheLineUpRemotely) {
    start();
    // 8 data bits and no parity: on some kernels a pseudo-terminal refuses 7 bits or parity,
    // and this server then keeps (and answers) what the line has, which is a refusal.
    ASSERT_EQ(open(rfc2217_at(server->port()), 19200,
                   LineFormat{8, Parity::kNone, 2, FlowControl::kNone}),
              PortError{});
    ASSERT_TRUE(wait_for(State::kConnected)) << port.failure().number << server->output();
    const termios t = line();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_NE(t.c_cflag & CSTOPB, 0U);
    const std::string log = server->output();
    for (const char* said :
         {"set baud rate: 19200", "set data size: 8", "set parity: N", "set stop bits: 2",
          "changed DTR to active", "changed RTS to active"}) {
        EXPECT_NE(log.find(said), std::string::npos) << said << " in\n" << log;
    }
}

TEST_F(PyserialServerTest, ARefusedSpeedIsReportedAsTheDriverReportsIt) {
    start({"--refuse-speed", "57600"});
    ASSERT_EQ(open(rfc2217_at(server->port()), 57600), PortError{});
    ASSERT_TRUE(wait_for(LineEvent::kHangUp));
    EXPECT_EQ(port.failure(), PortError{EINVAL});
    EXPECT_FALSE(port.reached());

    // The next speed it takes.
    listener.events.clear();
    ASSERT_EQ(open(rfc2217_at(server->port()), 38400), PortError{});
    ASSERT_TRUE(wait_for(State::kConnected)) << port.failure().number;
}

TEST_F(PyserialServerTest, CarriesBytesBothWays) {
    start();
    ASSERT_EQ(open(rfc2217_at(server->port()), 9600), PortError{});
    ASSERT_TRUE(wait_for(State::kConnected)) << port.failure().number;
    const std::string data = records(100) + every_byte() + "\r\n";
    instrument_sends(data);
    EXPECT_EQ(listener.received, data);
    const std::string command = "\xFF\xFF?" + every_byte();
    ASSERT_EQ(port.write(command), PortError{});
    EXPECT_EQ(instrument->read_at_least(command.size(), std::chrono::seconds(20)), command);
}

}  // namespace
}  // namespace sorvanta
