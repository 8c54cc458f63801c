// SPDX-License-Identifier: GPL-3.0-or-later
// The RFC 2217 client against a server scripted by the test: for what the device servers at
// hand do not do on a pseudo-terminal (line errors, refusing the option, falling silent) and
// for bytes split wherever a network may split them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cerrno>
#include <string>

#include "tests/net/port_fixture.h"
#include "tests/net/telnet_bytes.h"
#include "tests/support/loopback_server.h"

namespace sorvanta {
namespace {

using State = NetworkPort::State;
using test::answer_bytes;
using test::bytes;
using test::com_port_request;
using test::four_bytes;

// Runs the network port against a loopback server whose replies the test writes itself, with the
// port's timeouts driven by a manual clock. The fixture goes through the set-up in stages: connect
// and take the opening, accept the option and read the settings, then answer them. A test stops at
// the stage it needs and continues with its own bytes. What the server gets back gathers in
// received, which a test clears before it looks for something new. Sockets still run in real time,
// so the event loop must run before the clock is moved.
constexpr LineFormat k7E1{7, Parity::kEven, 1, FlowControl::kNone};

const std::string kTakeOption = bytes({telnet::kIac, telnet::kVerbDo, telnet::kComPort});
// The line-state mask is the last setting the client sends, so its arrival means that the others
// have come too.
const std::string kLastSetting = com_port_request(10, bytes({0x1E}));

// The answers of a server that has 7E1 without flow control. The speed alone varies, so a test can
// pass 9600 to play a server that kept its old speed.
std::string answers(std::uint32_t speed) {
    return answer_bytes(1, four_bytes(speed)) + answer_bytes(2, bytes({7})) +
           answer_bytes(3, bytes({3})) + answer_bytes(4, bytes({1})) + answer_bytes(5, bytes({1}));
}

class NetworkPortRfc2217 : public test::NetworkPortTest {
  protected:
    // Opens rfc2217:// at 19200 7E1 and takes the client's opening; the option not yet taken.
    void connect_to_server() {
        ASSERT_EQ(open(server.address("rfc2217"), 19200, k7E1), PortError{});
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(wait_for(State::kSettingUp));
        // The opening is 18 bytes: three options, each with WILL and DO at three bytes. Reading it
        // here keeps it out of received.
        ASSERT_EQ(server.receive(18).size(), 18U);
    }
    // Takes the option and reads the settings the client sends.
    void take_option() {
        ASSERT_TRUE(server.send(kTakeOption));
        ASSERT_TRUE(receive_until(kLastSetting));
    }
    void set_up() {
        connect_to_server();
        take_option();
        ASSERT_TRUE(server.send(answers(19200)));
        ASSERT_TRUE(wait_for(State::kConnected));
    }

    // Sends the bytes one at a time, each read on its own.
    void send_byte_by_byte(const std::string& stream) {
        for (const char c : stream) {
            ASSERT_TRUE(server.send(std::string(1, c)));
            QTest::qWait(1);
        }
    }

    // Gathers what the server has been sent until it ends with tail, since TCP may deliver the
    // bytes in pieces. The size is checked first because the subtraction would wrap around on a
    // shorter string. Bytes after the tail in the same read make the comparison fail, so tail has
    // to be the last thing sent.
    bool receive_until(const std::string& tail) {
        return QTest::qWaitFor(
            [&] {
                received += server.receive_now();
                return received.size() >= tail.size() &&
                       received.compare(received.size() - tail.size(), tail.size(), tail) == 0;
            },
            test::kPatienceMs);
    }

    test::LoopbackServer server;
    std::string received;  // by the server
};

TEST_F(NetworkPortRfc2217, SetsTheLineUpFromTheConfig) {
    connect_to_server();
    ASSERT_TRUE(server.send(kTakeOption));
    const std::string settings = com_port_request(1, four_bytes(19200)) +
                                 com_port_request(2, bytes({7})) + com_port_request(3, bytes({3})) +
                                 com_port_request(4, bytes({1})) + com_port_request(5, bytes({1})) +
                                 com_port_request(5, bytes({8})) +
                                 com_port_request(5, bytes({11})) + kLastSetting;
    ASSERT_TRUE(receive_until(kLastSetting));
    EXPECT_EQ(received, settings);
    // Sending the settings is not enough: the line counts as up once the server has answered them.
    EXPECT_EQ(port.state(), State::kSettingUp);
    ASSERT_TRUE(server.send(answers(19200)));
    ASSERT_TRUE(wait_for(State::kConnected));
    EXPECT_TRUE(port.reached());
    EXPECT_FALSE(port.failure());
}

TEST_F(NetworkPortRfc2217, ReadsTheDataOutOfATelnetStreamSplitAnywhere) {
    connect_to_server();
    // The whole conversation a byte at a time: the answers, data before the line is up (kept
    // back until it is), doubled IACs, and a line-state notice in the middle of a record.
    send_byte_by_byte(kTakeOption + bytes({telnet::kIac, telnet::kVerbWill, telnet::kEcho}));
    ASSERT_TRUE(receive_until(kLastSetting));
    // The first 20 bytes of the answers are the speed answer (10), the data size answer (7) and
    // three bytes of the parity answer, so the check below falls in the middle of a Telnet
    // command.
    send_byte_by_byte("early" + answers(19200).substr(0, 20));
    EXPECT_EQ(port.waiting(), 0U) << "nothing is readable before the line is up";
    send_byte_by_byte(answers(19200).substr(20));
    ASSERT_TRUE(wait_for(State::kConnected));
    send_byte_by_byte("A" + bytes({telnet::kIac, telnet::kIac}) + "B" +
                      answer_bytes(6, bytes({0x10})) + "\xFF\xFF\r\n");
    ASSERT_TRUE(wait_for_received(10));
    EXPECT_EQ(listener.received,
              "earlyA\xFF"
              "B\xFF\r\n");
    ASSERT_TRUE(wait_for(LineEvent::kBreak));
    EXPECT_EQ(listener.events, std::vector<LineEvent>{LineEvent::kBreak});
}

// The notice 0x01 says that data is ready and must give no event.
TEST_F(NetworkPortRfc2217, LineStateNoticesBecomeLineEvents) {
    set_up();
    ASSERT_TRUE(server.send(answer_bytes(6, bytes({0x08})) + answer_bytes(6, bytes({0x04})) +
                            answer_bytes(6, bytes({0x02})) + answer_bytes(6, bytes({0x01}))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.events.size() >= 3; }, test::kPatienceMs));
    // Three events are expected. The extra wait gives a wrong fourth one time to show up.
    QTest::qWait(20);
    EXPECT_EQ(listener.events, (std::vector<LineEvent>{LineEvent::kFrame, LineEvent::kRxParity,
                                                       LineEvent::kOverrun}));
}

TEST_F(NetworkPortRfc2217, WritesAreHeldUntilTheLineIsUpAndIacIsDoubled) {
    connect_to_server();
    // The write succeeds before the option is taken; the port keeps the bytes and sends them once
    // the line is up.
    ASSERT_EQ(port.write("\xFF?\r"), PortError{});
    take_option();
    EXPECT_EQ(received.find('?'), std::string::npos) << "not sent at a speed not yet set";
    received.clear();
    ASSERT_TRUE(server.send(answers(19200)));
    ASSERT_TRUE(receive_until("?\r"));
    // The 0xFF is doubled, while the CR goes out without the NUL that Telnet adds outside binary
    // mode.
    EXPECT_EQ(received, "\xFF\xFF?\r");
}

TEST_F(NetworkPortRfc2217, FailedSetUpsSayWhy) {
    struct Row {
        const char* name;
        std::string server_says;
        PortError failure;
    };
    // Even parity (3) was asked for, so an answer of 1, none, is a refusal although the other
    // settings are still unanswered. In the speed row 9600 comes back for 19200.
    const Row rows[] = {
        {"option refused", bytes({telnet::kIac, telnet::kVerbDont, telnet::kComPort}),
         PortError{EPROTONOSUPPORT}},
        {"speed kept", kTakeOption + answers(9600), PortError{EINVAL}},
        {"parity kept", kTakeOption + answer_bytes(3, bytes({1})), PortError{EINVAL}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Hang-ups of the row before would otherwise satisfy the wait for this one.
        listener.events.clear();
        connect_to_server();
        // The data arrives ahead of the refusal, so the port has bytes in hand when the set-up
        // fails and has to drop them.
        ASSERT_TRUE(server.send("data\r\n" + row.server_says));
        ASSERT_TRUE(wait_for(LineEvent::kHangUp));
        EXPECT_EQ(port.failure(), row.failure);
        EXPECT_FALSE(port.reached());
        EXPECT_FALSE(port.is_open());
        EXPECT_EQ(port.waiting(), 0U) << "bytes of a line never set up are no records";
        EXPECT_EQ(listener.readable, 0);
    }
}

TEST_F(NetworkPortRfc2217, ServersThatDoNotAnswerInTimeFail) {
    struct Row {
        const char* name;
        std::string server_says;
        PortError failure;
    };
    // The first server never takes the option, so it is reported as not supporting it. The second
    // takes it and answers the speed alone, which is a timeout.
    const Row rows[] = {
        {"a plain stream", "000001,+0001.037 g\r\n", PortError{EPROTONOSUPPORT}},
        {"settings unanswered", kTakeOption + answer_bytes(1, four_bytes(19200)),
         PortError{ETIMEDOUT}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        listener.events.clear();
        connect_to_server();
        ASSERT_TRUE(server.send(row.server_says));
        // Lets the port read the server's bytes before the clock jumps; otherwise both rows would
        // look like a silent server.
        QTest::qWait(50);
        // One millisecond short of the limit the port must still be waiting, and the next
        // millisecond ends it.
        ticker.advance(NetworkPort::kSetUpTimeout - std::chrono::milliseconds(1));
        QTest::qWait(20);
        EXPECT_EQ(port.state(), State::kSettingUp);
        ticker.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(wait_for(LineEvent::kHangUp));
        EXPECT_EQ(port.failure(), row.failure);
        EXPECT_FALSE(port.reached());
        EXPECT_EQ(port.waiting(), 0U);
    }
}

TEST_F(NetworkPortRfc2217, AQuietLinkIsAskedAndADeadOneIsFound) {
    // Leaves the record in the port, so that the end of the test can show it outlives the dead
    // link.
    listener.take = false;
    set_up();
    ASSERT_TRUE(server.send("last record\r\n"));
    ASSERT_TRUE(wait_for_waiting(13));
    received.clear();
    // Speed 0 asks for the current speed without changing it, so the question does not disturb the
    // line.
    const std::string query = com_port_request(1, four_bytes(0));

    // Quiet, asked, and answered: alive, and quiet from then on.
    ticker.advance(NetworkPort::kQuietBeforeProbe);
    ASSERT_TRUE(receive_until(query));
    ASSERT_TRUE(server.send(answer_bytes(1, four_bytes(19200))));
    // The answer has to be read before the clock passes the time allowed for it, or a live link
    // would be taken for dead.
    QTest::qWait(50);
    ticker.advance(NetworkPort::kProbeAnswer);
    QTest::qWait(20);
    EXPECT_TRUE(port.is_open());

    // The rest of the quiet spell, asked again, and no answer: the link is dead, and what came
    // before stays.
    received.clear();
    // The time allowed for an answer has already passed since the server last spoke, so the
    // remainder completes one full quiet spell.
    ticker.advance(NetworkPort::kQuietBeforeProbe - NetworkPort::kProbeAnswer);
    ASSERT_TRUE(receive_until(query));
    ticker.advance(NetworkPort::kProbeAnswer);
    ASSERT_TRUE(wait_for(LineEvent::kHangUp));
    EXPECT_EQ(port.failure(), PortError{ETIMEDOUT});
    EXPECT_TRUE(port.reached());
    EXPECT_EQ(port.read(0).bytes, "last record\r\n");
}

TEST_F(NetworkPortRfc2217, DiscardAsksTheServerToDropWhatItHolds) {
    listener.take = false;
    set_up();
    ASSERT_TRUE(server.send("stale\r\n"));
    // "stale" and its line end are 7 bytes. They must have reached the port first, or discarding
    // would have nothing to drop.
    ASSERT_TRUE(wait_for_waiting(7));
    received.clear();
    port.discard();
    EXPECT_EQ(port.waiting(), 0U);
    // Command 12 with value 1 purges the server's receive buffer, where bytes from the instrument
    // may still wait after the port has dropped its own.
    ASSERT_TRUE(receive_until(com_port_request(12, bytes({1}))));
}

}  // namespace
}  // namespace sorvanta
