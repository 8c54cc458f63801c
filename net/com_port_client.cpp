// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/com_port_client.h"

#include <cerrno>

namespace sorvanta {

namespace {

// The option's commands from client to server; the server answers each with the code plus 100.
constexpr unsigned char kSetBaudRate = 1;
constexpr unsigned char kSetDataSize = 2;
constexpr unsigned char kSetParity = 3;
constexpr unsigned char kSetStopSize = 4;
constexpr unsigned char kSetControl = 5;
constexpr unsigned char kNotifyLineState = 6;
constexpr unsigned char kSetLineStateMask = 10;
constexpr unsigned char kPurgeData = 12;
constexpr unsigned char kServerOffset = 100;

// on_answer relies on the three flow values being consecutive and on DTR (8) and RTS (11) lying
// outside their range.
constexpr unsigned char kControlNoFlow = 1;
constexpr unsigned char kControlXonXoff = 2;
constexpr unsigned char kControlRtsCts = 3;
constexpr unsigned char kControlDtrOn = 8;
constexpr unsigned char kControlRtsOn = 11;

constexpr unsigned char kPurgeReceived = 1;

// Line-state bits the server notifies, and the line events they are.
constexpr unsigned char kLineOverrun = 0x02;
constexpr unsigned char kLineParity = 0x04;
constexpr unsigned char kLineFraming = 0x08;
constexpr unsigned char kLineBreak = 0x10;
// Sent to the server as the mask of conditions to notify. on_answer tests the bits one by one, so
// a condition added here needs a test there too.
constexpr unsigned char kLineErrors = kLineOverrun | kLineParity | kLineFraming | kLineBreak;

// The settings whose answers make the line ready, one bit each.
constexpr unsigned kBaudRate = 1U << 0;
constexpr unsigned kDataSize = 1U << 1;
constexpr unsigned kParity = 1U << 2;
constexpr unsigned kStopSize = 1U << 3;
constexpr unsigned kFlowControl = 1U << 4;
// DTR, RTS and the line-state mask have no bit, so readiness does not wait for their answers.
constexpr unsigned kAllSettings = kBaudRate | kDataSize | kParity | kStopSize | kFlowControl;

// The command code is the first payload byte and the value follows it, the same layout on_answer
// takes apart. The value is appended by length, so zero bytes in it are kept.
std::string com_port(unsigned char code, std::string_view value) {
    std::string payload(1, static_cast<char>(code));
    payload.append(value);
    return telnet::subnegotiation(telnet::kComPort, payload);
}

std::string one_byte(unsigned char value) {
    return std::string(1, static_cast<char>(value));
}

// The casts keep the low eight bits of each shift: 9600 is 0x2580 and becomes 00 00 25 80. The
// braces build a string of exactly four characters, zeros included.
std::string four_bytes(std::uint32_t value) {
    // Network byte order.
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Used both to send the parity and to check the answer, so the two cannot differ. No parity, like
// a value outside the enum, gives 1.
unsigned char parity_code(Parity parity) {
    switch (parity) {
        case Parity::kOdd:
            return 2;
        case Parity::kEven:
            return 3;
        case Parity::kMark:
            return 4;
        case Parity::kSpace:
            return 5;
        case Parity::kNone:
            break;
    }
    return 1;
}

// The result must stay within kControlNoFlow to kControlRtsCts, or on_answer would pass over the
// server's answer and set-up would run into time_out.
unsigned char flow_code(FlowControl flow) {
    switch (flow) {
        case FlowControl::kXonXoff:
            return kControlXonXoff;
        case FlowControl::kRtsCts:
            return kControlRtsCts;
        case FlowControl::kNone:
            break;
    }
    return kControlNoFlow;
}

}  // namespace

// Call this before constructing a client: the constructor and send_settings do not repeat the
// tests, and the data and stop bits are cut to one byte when sent.
PortError ComPortClient::check(std::uint32_t speed, const LineFormat& format) {
    if (speed == 0 || format.data_bits < 5 || format.data_bits > 8 ||
        (format.stop_bits != 1 && format.stop_bits != 2)) {
        return PortError{EINVAL};
    }
    return {};
}

ComPortClient::ComPortClient(std::uint32_t speed, const LineFormat& format)
    : speed_(speed),
      format_(format),
      options_({telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPort}) {}

std::string ComPortClient::start() {
    // Some servers take the option when asked to do it, some when told the client will: both
    // are asked, and either yes will do.
    std::string out = options_.ask_ours(telnet::kComPort);
    out += options_.ask_theirs(telnet::kComPort);
    for (const unsigned char option : {telnet::kBinary, telnet::kSuppressGoAhead}) {
        out += options_.ask_ours(option);
        out += options_.ask_theirs(option);
    }
    return out;
}

// Subnegotiations can change the phase and add events but send nothing; the option verbs are what
// can add to `out`. A subnegotiation of another option is dropped.
void ComPortClient::on_command(const telnet::Command& command, std::string& out,
                               std::vector<LineEvent>& events) {
    if (command.kind == telnet::Command::Kind::kSubnegotiation) {
        if (command.option == telnet::kComPort) {
            on_answer(command, events);
        }
        return;
    }
    on_option_verb(command, out);
}

void ComPortClient::on_option_verb(const telnet::Command& command, std::string& out) {
    // Runs in every phase, since the server may bring up options after set-up too. Its reply goes
    // into `out` ahead of the settings.
    out += options_.on_verb(command.kind, command.option);
    // Both sides of the option were asked for, so two agreements may come. The first one moves the
    // phase on, and this test keeps the second from sending the settings again.
    if (phase_ != Phase::kNegotiating || command.option != telnet::kComPort) {
        return;
    }
    using State = telnet::Options::State;
    const State ours = options_.ours(telnet::kComPort);
    const State theirs = options_.theirs(telnet::kComPort);
    if (ours == State::kYes || theirs == State::kYes) {
        phase_ = Phase::kSettingUp;
        send_settings(out);
    } else if (command.kind == telnet::Command::Kind::kDont) {
        // The server will not take COM-port commands: the line cannot be set, and carrying on
        // as a plain stream would log at whatever speed the server's line happens to have.
        fail(EPROTONOSUPPORT);
    }
}

// Flow control, DTR and RTS share one command code, so they take three commands. The values sent
// here are the ones on_answer compares with, taken from the same fields and helpers.
void ComPortClient::send_settings(std::string& out) {
    out += com_port(kSetBaudRate, four_bytes(speed_));
    out += com_port(kSetDataSize, one_byte(static_cast<unsigned char>(format_.data_bits)));
    out += com_port(kSetParity, one_byte(parity_code(format_.parity)));
    out += com_port(kSetStopSize, one_byte(static_cast<unsigned char>(format_.stop_bits)));
    out += com_port(kSetControl, one_byte(flow_code(format_.flow_control)));
    out += com_port(kSetControl, one_byte(kControlDtrOn));
    out += com_port(kSetControl, one_byte(kControlRtsOn));
    out += com_port(kSetLineStateMask, one_byte(kLineErrors));
    // Bits are cleared by settle as the answers come in; the line is ready when none is left.
    unanswered_ = kAllSettings;
}

void ComPortClient::on_answer(const telnet::Command& command, std::vector<LineEvent>& events) {
    if (command.payload.empty()) {
        return;
    }
    const auto code = static_cast<unsigned char>(command.payload.front());
    const std::string_view value = std::string_view(command.payload).substr(1);
    // An answer of the wrong length counts as a different value, so an empty one to a setting
    // still waited for fails the set-up.
    const auto byte_is = [&value](unsigned char asked) {
        return value.size() == 1 && static_cast<unsigned char>(value.front()) == asked;
    };

    // Handled before the phase test, so line conditions are reported during set-up as well. One
    // notification can give several events: 0x14 gives kBreak, then kRxParity. Bits outside the
    // four are ignored.
    if (code == kServerOffset + kNotifyLineState) {
        if (value.size() == 1) {
            const auto state = static_cast<unsigned char>(value.front());
            if ((state & kLineBreak) != 0) {
                events.push_back(LineEvent::kBreak);
            }
            if ((state & kLineFraming) != 0) {
                events.push_back(LineEvent::kFrame);
            }
            if ((state & kLineParity) != 0) {
                events.push_back(LineEvent::kRxParity);
            }
            if ((state & kLineOverrun) != 0) {
                events.push_back(LineEvent::kOverrun);
            }
        }
        return;
    }
    // Answers after set-up (to the liveness query, or a server's own report) change nothing.
    if (phase_ != Phase::kSettingUp) {
        return;
    }
    switch (code) {
        case kServerOffset + kSetBaudRate:
            // All four bytes must match, so a server that rounds the speed to a near one is
            // refused.
            settle(kBaudRate, value == four_bytes(speed_));
            break;
        case kServerOffset + kSetDataSize:
            settle(kDataSize, byte_is(static_cast<unsigned char>(format_.data_bits)));
            break;
        case kServerOffset + kSetParity:
            settle(kParity, byte_is(parity_code(format_.parity)));
            break;
        case kServerOffset + kSetStopSize:
            settle(kStopSize, byte_is(static_cast<unsigned char>(format_.stop_bits)));
            break;
        case kServerOffset + kSetControl:
            // The same code answers the flow control, DTR, RTS and break: only the flow
            // control's values (1-3) answer a setting that is waited for.
            if (value.size() == 1 && static_cast<unsigned char>(value.front()) >= kControlNoFlow &&
                static_cast<unsigned char>(value.front()) <= kControlRtsCts) {
                // With RTS/CTS asked for, an answer of 3 settles it and 1 or 2 fails the set-up,
                // while 8 and 11 never get here.
                settle(kFlowControl, byte_is(flow_code(format_.flow_control)));
            }
            break;
        default:
            break;
    }
}

// A setting already settled is left alone, so a repeated answer does no harm, even with another
// value. From 0b11111 the speed's answer leaves 0b11110, and the answer that brings it to 0 makes
// the line ready.
void ComPortClient::settle(unsigned setting, bool as_asked) {
    if ((unanswered_ & setting) == 0) {
        return;
    }
    if (!as_asked) {
        // The server's line keeps another value: refused, as a driver refuses a speed.
        fail(EINVAL);
        return;
    }
    unanswered_ &= ~setting;
    if (unanswered_ == 0) {
        phase_ = Phase::kReady;
    }
}

// Does nothing once the line is ready or has failed, so a late call neither undoes a set-up nor
// replaces the first failure.
void ComPortClient::time_out() {
    if (phase_ == Phase::kNegotiating) {
        fail(EPROTONOSUPPORT);
    } else if (phase_ == Phase::kSettingUp) {
        fail(ETIMEDOUT);
    }
}

// Final for this client: nothing here leaves kFailed, and on_answer ignores further answers to
// settings.
void ComPortClient::fail(int number) {
    phase_ = Phase::kFailed;
    failure_ = PortError{number};
}

// Send it once the line is ready. The answer carries the same code as one to the speed setting, so
// during set-up it would be compared with the speed asked for.
std::string ComPortClient::speed_query() {
    return com_port(kSetBaudRate, four_bytes(0));
}

// Changes no state here, and on_answer does nothing with the server's reply to it.
std::string ComPortClient::purge_received() {
    return com_port(kPurgeData, one_byte(kPurgeReceived));
}

}  // namespace sorvanta
