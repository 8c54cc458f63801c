// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/local_time.h"
#include "core/observers.h"

namespace sorvanta {

// Mark and space: the parity bit always 1 or always 0 (CMSPAR).
enum class Parity { kNone, kEven, kOdd, kMark, kSpace };
enum class FlowControl { kNone, kRtsCts, kXonXoff };

// How the bytes are framed on the line.
struct LineFormat {
    int data_bits = 8;  // 5 to 8
    Parity parity = Parity::kNone;
    int stop_bits = 1;  // 1 or 2
    FlowControl flow_control = FlowControl::kNone;

    friend bool operator==(const LineFormat&, const LineFormat&) = default;
};

// Where a port is. A COM number leads to a device through the port names (an alias, or the
// n-th serial device); a device path is opened as it is; a network address is a device server's.
struct ComPort {
    std::int16_t number = 1;
    friend bool operator==(const ComPort&, const ComPort&) = default;
};
struct DevicePath {
    std::string path;
    friend bool operator==(const DevicePath&, const DevicePath&) = default;
};
struct NetworkAddress {
    std::string scheme;  // "tcp" or "rfc2217"
    std::string host;
    std::uint16_t port = 0;
    friend bool operator==(const NetworkAddress&, const NetworkAddress&) = default;
};
using PortLocation = std::variant<ComPort, DevicePath, NetworkAddress>;

// Everything a port needs to open, handed over whole.
struct PortConfig {
    PortLocation where = ComPort{};
    std::uint32_t speed = 9600;  // bits a second
    LineFormat format;

    friend bool operator==(const PortConfig&, const PortConfig&) = default;
};

// Why an operation failed: the errno value the system gave (0: it did not fail). The number is
// what messages show ("Error : <COM1> 13").
struct PortError {
    int number = 0;
    [[nodiscard]] explicit operator bool() const { return number != 0; }
    friend bool operator==(const PortError&, const PortError&) = default;
};

// What happened on the line besides bytes arriving. The values are the codes the port-event
// label shows.
enum class LineEvent {
    kBreak = 1001,
    kCtsTimeout = 1002,
    kDsrTimeout = 1003,
    kFrame = 1004,
    kOverrun = 1006,
    kCdTimeout = 1007,
    kRxOver = 1008,
    kRxParity = 1009,
    kTxFull = 1010,
    kDcb = 1011,
    // The device went away while open (adapter unplugged, other side hung up).
    kHangUp = 1100,
};

// Bytes as a read took them, with the local time the first of them reached the port: the time
// the port took them from the line (from the system), read from the clock the port was given
// once for each such take, not once for each read of the bytes it brought.
struct Received {
    std::string bytes;
    LocalTime arrived;
};

// What a port tells: bytes are waiting, or something happened on the line. Called on the
// port's own thread (the application's), from its event loop, never from inside a call the
// listener is making into the port.
class PortListener {
  public:
    virtual ~PortListener() = default;
    virtual void on_readable() = 0;
    virtual void on_line_event(LineEvent event) = 0;
    // The line of an opening that goes on after open() has returned (a device server's, reached
    // over the network) is up: bytes may come from now on. A port whose open() opens the line
    // itself never tells this.
    virtual void on_line_up() {}
};

// A line to an instrument: a serial device, or a device server on the network. Nothing above
// this interface knows how the line is reached.
class Port {
  public:
    virtual ~Port() = default;

    // Opens the port the config names with its speed and format; a port already open is
    // closed first. Bytes waiting from an earlier opening are discarded.
    virtual PortError open(const PortConfig& config) = 0;
    // Closes the port and discards what is waiting. Closing a closed port does nothing but
    // drop what a hang-up left waiting.
    virtual void close() = 0;
    [[nodiscard]] virtual bool is_open() const = 0;

    // Bytes waiting to be read. After a hang-up the bytes received before it stay waiting
    // until read or discarded, so no record that reached the port is lost.
    [[nodiscard]] virtual std::size_t waiting() = 0;
    // Takes at most `most` waiting bytes (all of them for 0); empty when nothing waits.
    [[nodiscard]] virtual Received read(std::size_t most) = 0;
    // Drops what is waiting, including what the system holds for the line.
    virtual void discard() = 0;
    // Sends the bytes unchanged, or none of them (EAGAIN-like errors are the port's to report).
    virtual PortError write(std::string_view bytes) = 0;

    // The device or address the last open reached or tried; empty before it.
    [[nodiscard]] virtual std::string where() const = 0;

    // One listener at a time; nullptr stops telling.
    virtual void set_listener(PortListener* listener) = 0;
};

}  // namespace sorvanta
