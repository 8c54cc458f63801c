#pragma once

#include <cstdint>

#include "serial/line_mode.h"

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

// Raw bytes in and out: no echo, no signals, no translation of CR or LF, no flow control, no
// parity check or stripping (bytes with errors stay in the stream, unchanged), receiver on,
// modem status ignored, reads wait for one byte (so a read of 0 means hang-up).
[[nodiscard]] int apply(int fd, const LineMode& mode);

// The speeds the line is set to (what the kernel reports back).
[[nodiscard]] int read_speed(int fd, std::uint32_t& input, std::uint32_t& output);

}  // namespace sorvanta::line_termios
