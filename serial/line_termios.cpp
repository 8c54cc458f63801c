// SPDX-License-Identifier: GPL-3.0-or-later
// Only this file sees <asm/termbits.h>: it defines its own struct termios and flag macros,
// which clash with <termios.h>.
#include "serial/line_termios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace sorvanta::line_termios {

// Saves, sets and restores a terminal line through the kernel's termios2 calls. Each change reads
// the current settings, swaps in new mode flags and writes the whole structure back, so fields not
// named here keep their values. A caller saves before the first apply and hands that copy to
// restore at the end. This assertion guards the memcpy calls in save and restore, which would
// otherwise run past SavedLine::bytes.
static_assert(sizeof(termios2) <= sizeof(SavedLine::bytes));
static_assert(sizeof(tcflag_t) == sizeof(LineFlags::input));

namespace {

int get(int fd, termios2& t) {
    return ::ioctl(fd, TCGETS2, &t) == 0 ? 0 : errno;
}
int set(int fd, const termios2& t) {
    return ::ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno;
}

tcflag_t size_flag(int data_bits) {
    switch (data_bits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

tcflag_t parity_flags(Parity parity) {
    switch (parity) {
        case Parity::kEven:
            return PARENB;
        case Parity::kOdd:
            return PARENB | PARODD;
        // With CMSPAR, PARODD chooses the fixed bit: set for mark, clear for space.
        case Parity::kMark:
            return PARENB | CMSPAR | PARODD;
        case Parity::kSpace:
            return PARENB | CMSPAR;
        case Parity::kNone:
            break;
    }
    return 0;
}

// The classic DC1 and DC3 for XON/XOFF; the line may come from a program that chose others.
constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

}  // namespace

int save(int fd, SavedLine& saved) {
    termios2 t{};
    if (const int err = get(fd, t); err != 0) {
        return err;
    }
    std::memcpy(saved.bytes, &t, sizeof t);
    return 0;
}

// saved must have been filled by save, since its bytes go to the kernel unchecked.
int restore(int fd, const SavedLine& saved) {
    termios2 t{};
    std::memcpy(&t, saved.bytes, sizeof t);
    return set(fd, t);
}

LineFlags raw_flags(LineFlags before, const LineFormat& format) {
    LineFlags f = before;
    f.input &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                               ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL | IUTF8);
    f.output &= ~static_cast<tcflag_t>(OPOST);
    f.local &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL |
                                      ECHOPRT | ECHOKE | IEXTEN | TOSTOP | XCASE);
    f.control &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS |
                                        CBAUD | (CBAUD << IBSHIFT));
    // Input speed follows the output speed (no input speed bits set).
    f.control |=
        size_flag(format.data_bits) | parity_flags(format.parity) | CREAD | CLOCAL | BOTHER;
    if (format.stop_bits != 1) {
        f.control |= CSTOPB;  // with 5 data bits the UART makes this 1.5
    }
    switch (format.flow_control) {
        case FlowControl::kRtsCts:
            f.control |= CRTSCTS;
            break;
        case FlowControl::kXonXoff:
            f.input |= IXON | IXOFF;
            break;
        case FlowControl::kNone:
            break;
    }
    return f;
}

int apply(int fd, std::uint32_t speed, const LineFormat& format) {
    termios2 t{};
    if (const int err = get(fd, t); err != 0) {
        return err;
    }
    const LineFlags f = raw_flags({t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag}, format);
    t.c_iflag = f.input;
    t.c_oflag = f.output;
    t.c_cflag = f.control;
    t.c_lflag = f.local;
    t.c_ispeed = speed;
    t.c_ospeed = speed;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = kXon;
    t.c_cc[VSTOP] = kXoff;
    return set(fd, t);
}

int read_speed(int fd, std::uint32_t& input, std::uint32_t& output) {
    termios2 t{};
    if (const int err = get(fd, t); err != 0) {
        return err;
    }
    // Written only on success; after an error the caller's variables keep what they held.
    input = t.c_ispeed;
    output = t.c_ospeed;
    return 0;
}

}  // namespace sorvanta::line_termios
