// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "core/port.h"

// The line's kernel settings through termios2, the only interface that takes any whole-number
// speed. Its kernel header clashes with <termios.h>, so it is reached only through these few
// calls. Each returns 0 or the errno of the failing call.
namespace sorvanta::line_termios {

// A copy of the line's kernel settings, opaque to everyone but line_termios.cpp.
struct SavedLine {
    alignas(8) unsigned char bytes[64];
};

[[nodiscard]] int save(int fd, SavedLine& saved);
int restore(int fd, const SavedLine& saved);

// The mode flags of a line's kernel settings, as termios holds them (c_iflag, c_oflag,
// c_cflag, c_lflag).
struct LineFlags {
    std::uint32_t input = 0;
    std::uint32_t output = 0;
    std::uint32_t control = 0;
    std::uint32_t local = 0;
};

// The flags apply() gives a line whose flags were `before`: raw bytes in and out, no echo, no
// signals, no translation of CR or LF, no parity check or stripping (bytes with errors stay in
// the stream, unchanged: parity is generated and expected, not checked), receiver on, modem
// status ignored; the format's data bits (5 to 8), parity and stop bits; and its flow control:
// RTS/CTS by the UART, XON/XOFF by the kernel (which then takes those two characters out of
// what it receives), or none. The speed goes in apart from these flags (BOTHER).
[[nodiscard]] LineFlags raw_flags(LineFlags before, const LineFormat& format);

// Sets the line to raw_flags() at `speed` bits a second, with reads that wait for one byte (so
// a read of 0 means hang-up) and DC1/DC3 as XON/XOFF.
[[nodiscard]] int apply(int fd, std::uint32_t speed, const LineFormat& format);

// The speeds the line is set to (what the kernel reports back).
[[nodiscard]] int read_speed(int fd, std::uint32_t& input, std::uint32_t& output);

}  // namespace sorvanta::line_termios
