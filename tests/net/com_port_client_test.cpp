// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "net/com_port_client.h"
#include "tests/net/telnet_bytes.h"

namespace sorvanta {
namespace {

using telnet::Command;
using Kind = telnet::Command::Kind;
using test::answer;
using test::bytes;
using test::com_port_request;
using Phase = ComPortClient::Phase;

// Drives the RFC 2217 client without a socket, by handing it decoded Telnet commands and looking
// at the bytes it wants sent, its phase and its failure. The client goes from negotiating to
// setting up when the server takes the option, and to ready when the answers match the settings
// asked for. A refusal, a differing answer or a timeout ends in failure instead. The session
// helper holds the client together with its output and line events, and most tests start from
// 19200 baud with this format.
constexpr LineFormat k7E1{7, Parity::kEven, 1, FlowControl::kNone};

// The client, driven by the commands a server would send.
struct Session {
    // The opening negotiation is already in sent when a test begins, so tests that compare later
    // output clear it first.
    explicit Session(std::uint32_t speed = 19200, LineFormat format = k7E1)
        : client(speed, format) {
        sent = client.start();
    }
    void tell(const Command& command) { client.on_command(command, sent, events); }
    // DO is the server's consent to the client's own WILL for the option.
    void take_option() { tell(Command{Kind::kDo, telnet::kComPort, ""}); }
    // Answers settings 1 to 5 as a server would that now has this speed and format. For 19200 7E1
    // the values are 19200, 7, 3 (even), 1 and 1 (no flow control). Mark and space parity would be
    // answered as 1, none, so this helper suits none, odd and even.
    void answer_all(std::uint32_t speed, LineFormat format) {
        tell(answer(1, test::four_bytes(speed)));
        tell(answer(2, bytes({format.data_bits})));
        tell(answer(3, bytes({format.parity == Parity::kEven  ? 3
                              : format.parity == Parity::kOdd ? 2
                                                              : 1})));
        tell(answer(4, bytes({format.stop_bits})));
        tell(answer(5, bytes({format.flow_control == FlowControl::kRtsCts    ? 3
                              : format.flow_control == FlowControl::kXonXoff ? 2
                                                                             : 1})));
    }

    ComPortClient client;
    std::string sent;
    std::vector<LineEvent> events;
};

TEST(ComPortClient, AsksForTheOptionBinaryAndNoGoAhead) {
    Session s;
    using telnet::kBinary;
    using telnet::kComPort;
    using telnet::kIac;
    using telnet::kSuppressGoAhead;
    using telnet::kVerbDo;
    using telnet::kVerbWill;
    // Three options, each offered with WILL and requested with DO at three bytes apiece, make 18
    // bytes.
    EXPECT_EQ(s.sent, bytes({kIac, kVerbWill, kComPort, kIac, kVerbDo, kComPort, kIac, kVerbWill,
                             kBinary, kIac, kVerbDo, kBinary, kIac, kVerbWill, kSuppressGoAhead,
                             kIac, kVerbDo, kSuppressGoAhead}));
    EXPECT_EQ(s.client.phase(), Phase::kNegotiating);
}

TEST(ComPortClient, SetsTheLineUpOnceTheServerTakesTheOption) {
    Session s(19200, k7E1);
    s.sent.clear();
    s.tell(Command{Kind::kWill, telnet::kEcho, ""});  // refused, and no reason to set up yet
    EXPECT_EQ(s.client.phase(), Phase::kNegotiating);
    // Drops the reply to the echo offer, so that the comparison below sees the settings alone.
    s.sent.clear();
    s.take_option();
    EXPECT_EQ(s.client.phase(), Phase::kSettingUp);
    // Requests 1 to 5 carry speed, data bits, parity, stop bits and flow control. Control values 8
    // and 11 then raise DTR and RTS. The last request is the line-state mask: 0x1E is 0x10 + 0x08
    // + 0x04 + 0x02, that is break, framing, parity and overrun errors.
    const std::string settings =
        com_port_request(1, test::four_bytes(19200)) + com_port_request(2, bytes({7})) +
        com_port_request(3, bytes({3})) + com_port_request(4, bytes({1})) +
        com_port_request(5, bytes({1})) + com_port_request(5, bytes({8})) +
        com_port_request(5, bytes({11})) + com_port_request(10, bytes({0x1E}));
    EXPECT_EQ(s.sent, settings);

    s.answer_all(19200, k7E1);
    // DTR and RTS left unanswered, as over a line without modem-control lines.
    EXPECT_EQ(s.client.phase(), Phase::kReady);
    EXPECT_FALSE(s.client.failure());
}

// RFC 2217 numbers mark parity 4 and space 5.
TEST(ComPortClient, AsksForMarkAndSpaceParityByTheirNumbers) {
    for (const auto& [parity, code] : {std::pair{Parity::kMark, 4}, std::pair{Parity::kSpace, 5}}) {
        Session s(9600, LineFormat{8, parity, 1, FlowControl::kNone});
        s.sent.clear();
        s.take_option();
        EXPECT_NE(s.sent.find(com_port_request(3, bytes({code}))), std::string::npos) << code;
    }
}

// The option may be agreed from either side: the server's WILL answers the client's DO and is
// enough to start the set-up.
TEST(ComPortClient, TakesTheOptionOfferedByTheServerToo) {
    Session s;
    s.tell(Command{Kind::kWill, telnet::kComPort, ""});
    EXPECT_EQ(s.client.phase(), Phase::kSettingUp);
}

// 0x1FF travels as the bytes 0, 0, 1, 0xFF, and a single 0xFF would be read as the start of a
// Telnet command. The ten bytes are the four of the header, the value with its 0xFF doubled, and
// the IAC that begins the end mark.
TEST(ComPortClient, DoublesAnIacInTheSpeed) {
    Session s(0x1FF, k7E1);
    s.sent.clear();
    s.take_option();
    EXPECT_EQ(s.sent.substr(0, 10), bytes({telnet::kIac, telnet::kSb, telnet::kComPort, 1, 0, 0, 1,
                                           telnet::kIac, telnet::kIac, telnet::kIac}));
}

TEST(ComPortClient, ASettingAnsweredWithAnotherValueIsRefused) {
    struct Row {
        const char* what;
        std::uint32_t speed;
        LineFormat format;
    };
    // Each row differs from the requested 19200 7E1 in one setting. The matching answers sent
    // around it must not hide the mismatch.
    const Row rows[] = {
        {"speed", 9600, k7E1},
        {"data size", 19200, LineFormat{8, Parity::kEven, 1, FlowControl::kNone}},
        {"parity", 19200, LineFormat{7, Parity::kNone, 1, FlowControl::kNone}},
        {"stop size", 19200, LineFormat{7, Parity::kEven, 2, FlowControl::kNone}},
        {"flow control", 19200, LineFormat{7, Parity::kEven, 1, FlowControl::kRtsCts}},
    };
    for (const Row& row : rows) {
        Session s(19200, k7E1);
        s.take_option();
        s.answer_all(row.speed, row.format);
        EXPECT_EQ(s.client.phase(), Phase::kFailed) << row.what;
        EXPECT_EQ(s.client.failure(), PortError{EINVAL}) << row.what;
    }
}

// DTR (8, 9), RTS (11, 12) and break (5, 6) share command 5 with flow control. If 8 were compared
// with the requested flow control value 1, the set-up would fail although the server did as asked.
TEST(ComPortClient, AnswersAboutDtrRtsAndBreakAreNoFlowControlAnswers) {
    Session s(19200, k7E1);
    s.take_option();
    for (const int value : {8, 9, 11, 12, 5, 6}) {
        s.tell(answer(5, bytes({value})));
    }
    EXPECT_EQ(s.client.phase(), Phase::kSettingUp);
    s.answer_all(19200, k7E1);
    EXPECT_EQ(s.client.phase(), Phase::kReady);
}

// WONT turns down one direction and leaves the other open, so the client keeps waiting. It gives
// up once DONT has closed that one as well.
TEST(ComPortClient, ARefusedOptionFailsClearly) {
    Session s;
    s.tell(Command{Kind::kWont, telnet::kComPort, ""});
    EXPECT_EQ(s.client.phase(), Phase::kNegotiating);
    s.tell(Command{Kind::kDont, telnet::kComPort, ""});
    EXPECT_EQ(s.client.phase(), Phase::kFailed);
    EXPECT_EQ(s.client.failure(), PortError{EPROTONOSUPPORT});
}

// The failure depends on how far the set-up came: a server that never took the option does not
// support it, while one that took it and left settings unanswered timed out. A timeout after the
// line is ready changes nothing.
TEST(ComPortClient, TimingOutSaysWhatWasMissing) {
    Session silent;
    silent.client.time_out();
    EXPECT_EQ(silent.client.failure(), PortError{EPROTONOSUPPORT});

    Session unanswered;
    unanswered.take_option();
    unanswered.tell(answer(1, test::four_bytes(19200)));
    unanswered.client.time_out();
    EXPECT_EQ(unanswered.client.failure(), PortError{ETIMEDOUT});

    Session ready;
    ready.take_option();
    ready.answer_all(19200, k7E1);
    ready.client.time_out();
    EXPECT_EQ(ready.client.phase(), Phase::kReady);
}

TEST(ComPortClient, LineStateNotificationsBecomeLineEvents) {
    Session s;
    s.take_option();
    s.answer_all(19200, k7E1);
    s.tell(answer(6, bytes({0x10})));
    // One notice can report several errors. They come out from the highest bit down: 0x08 framing,
    // 0x04 parity, 0x02 overrun. The bits 0x01, 0x20 and 0x40 are no errors and give no event.
    s.tell(answer(6, bytes({0x08 | 0x04 | 0x02 | 0x01 | 0x60})));
    s.tell(answer(6, bytes({0x01 | 0x20 | 0x40})));  // data ready and empty registers: nothing
    EXPECT_EQ(s.events, (std::vector<LineEvent>{LineEvent::kBreak, LineEvent::kFrame,
                                                LineEvent::kRxParity, LineEvent::kOverrun}));
}

TEST(ComPortClient, ChecksWhatTheOptionCanCarry) {
    EXPECT_FALSE(ComPortClient::check(9600, LineFormat{}));
    EXPECT_FALSE(ComPortClient::check(14400, LineFormat{5, Parity::kOdd, 2, FlowControl::kNone}));
    // Speed 0 cannot be set because in RFC 2217 it asks for the current speed.
    EXPECT_EQ(ComPortClient::check(0, LineFormat{}), PortError{EINVAL});
    EXPECT_EQ(ComPortClient::check(9600, LineFormat{9, Parity::kNone, 1, FlowControl::kNone}),
              PortError{EINVAL});
    // On the wire a stop size of 3 means one and a half stop bits, so three stop bits cannot be
    // expressed.
    EXPECT_EQ(ComPortClient::check(9600, LineFormat{8, Parity::kNone, 3, FlowControl::kNone}),
              PortError{EINVAL});
}

}  // namespace
}  // namespace sorvanta
