// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/port.h"
#include "net/telnet.h"
#include "net/telnet_options.h"

namespace sorvanta {

// The client side of the Telnet COM-port option (RFC 2217), without the socket: it says what to
// send and reads what the device server answers. Once the server has taken the option, the
// line is set up from the config (speed, data size, parity, stop size, flow control, then DTR
// and RTS raised); the line is ready when the server has answered each setting but DTR and RTS
// with the value asked. A server over a line without modem-control lines (ser2net over a
// pseudo-terminal) leaves those two unanswered, which is no failure, as a serial line without
// them is none.
class ComPortClient {
  public:
    enum class Phase {
        kNegotiating,  // waiting for the server to take the option
        kSettingUp,    // waiting for the answers to the settings
        kReady,
        kFailed,
    };

    // 22 for a line the option cannot carry: a speed of 0 (which would only ask for the current
    // one), data bits outside 5-8, stop bits other than 1 or 2.
    [[nodiscard]] static PortError check(std::uint32_t speed, const LineFormat& format);

    ComPortClient(std::uint32_t speed, const LineFormat& format);

    // What to send once connected: the option asked for on both sides, binary transmission
    // and no go-aheads.
    [[nodiscard]] std::string start();

    // Takes a command the server sent. Answers and settings to send go to `out`, line
    // conditions the server notified to `events`.
    void on_command(const telnet::Command& command, std::string& out,
                    std::vector<LineEvent>& events);

    // The server took too long: one that never took the option is no COM-port server (93),
    // one that took it and left a setting unanswered timed out (110).
    void time_out();

    [[nodiscard]] Phase phase() const { return phase_; }
    // Why set-up failed: 93 the option refused, 22 a setting answered with another value, 110
    // time ran out.
    [[nodiscard]] PortError failure() const { return failure_; }

    // A question any server answers (the current speed): an answer shows the link is alive.
    [[nodiscard]] static std::string speed_query();
    // Asks the server to drop what its line has received and not yet sent.
    [[nodiscard]] static std::string purge_received();

  private:
    void on_option_verb(const telnet::Command& command, std::string& out);
    void on_answer(const telnet::Command& command, std::vector<LineEvent>& events);
    void send_settings(std::string& out);
    void settle(unsigned setting, bool as_asked);
    void fail(int number);

    std::uint32_t speed_;
    LineFormat format_;
    telnet::Options options_;
    Phase phase_ = Phase::kNegotiating;
    PortError failure_;
    unsigned unanswered_ = 0;  // bits of the settings not yet answered
};

}  // namespace sorvanta
