// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace sorvanta {

// Codes read from CommControl::CommEvent(). The line-error codes are the ones the port-event
// handler reports; the notifications and kEvDisconnect are raised by the component too.
namespace comm_event {
inline constexpr int kEvSend = 1;     // send buffer has room (SThreshold)
inline constexpr int kEvReceive = 2;  // characters received (RThreshold)
inline constexpr int kBreak = 1001;
inline constexpr int kCtsTimeout = 1002;
inline constexpr int kDsrTimeout = 1003;
inline constexpr int kFrame = 1004;
inline constexpr int kOverrun = 1006;
inline constexpr int kCdTimeout = 1007;
inline constexpr int kRxOver = 1008;
inline constexpr int kRxParity = 1009;
inline constexpr int kTxFull = 1010;
inline constexpr int kDcb = 1011;
// The device went away while open (adapter unplugged, other side hung up).
inline constexpr int kEvDisconnect = 1100;
}  // namespace comm_event

// The serial port component's operations, as its callers use them. Setters return the
// failure number of the operation (an errno value), 0 on success; a failing setter leaves
// the component as it was.
class CommControl {
  public:
    virtual ~CommControl() = default;

    virtual int CommPort(std::int16_t port) = 0;  // selects the port opened next
    [[nodiscard]] virtual std::int16_t CommPort() const = 0;
    // A device opened by its path instead of the one CommPort's number leads to ("" for the
    // number's); CommPort still names the port in messages.
    virtual int CommDevice(std::string_view path) = 0;
    // What the next opening opens (or the opening under way): the device given, or where the
    // COM number leads; empty when neither names one.
    [[nodiscard]] virtual std::string DevicePath() const = 0;
    virtual int LineSettings(std::string_view text) = 0;  // "<speed>,<parity>,<data>,<stop>"
    virtual int Handshaking(FlowControl flow) = 0;    // the line's flow control
    virtual int InputLen(int count) = 0;              // most bytes one Input hands out
    virtual int DTREnable(bool on) = 0;
    virtual int RTSEnable(bool on) = 0;
    virtual int RThreshold(int count) = 0;
    virtual int SThreshold(int count) = 0;

    virtual int PortOpen(bool open) = 0;  // opens / closes the port
    [[nodiscard]] virtual bool PortOpen() const = 0;

    // Bytes waiting to be taken; 0 while the port is closed, except that bytes received
    // before a hang-up stay waiting until taken (closing the port discards them).
    [[nodiscard]] virtual int InBufferCount() = 0;
    // Setting 0 discards what is waiting, including what the kernel holds.
    virtual int InBufferCount(int count) = 0;
    // Removes and returns at most InputLen waiting bytes; empty when nothing waits.
    [[nodiscard]] virtual std::string Input() = 0;
    // Sends the text unchanged.
    virtual int Output(std::string_view text) = 0;

    // Code of the event that raised the latest OnComm.
    [[nodiscard]] virtual int CommEvent() const = 0;

    // Raised on the window's thread, during event processing, for each port event.
    std::function<void()> OnComm;
};

}  // namespace sorvanta
