// Only this file sees <asm/termbits.h>: it defines its own struct termios and flag macros,
// which clash with <termios.h>.
#include "serial/line_termios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace sorvanta::line_termios {

static_assert(sizeof(termios2) <= sizeof(SavedLine::bytes));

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

tcflag_t parity_flags(LineParity parity) {
    switch (parity) {
        case LineParity::kEven:
            return PARENB;
        case LineParity::kOdd:
            return PARENB | PARODD;
        case LineParity::kMark:
            return PARENB | CMSPAR | PARODD;
        case LineParity::kSpace:
            return PARENB | CMSPAR;
        case LineParity::kNone:
            break;
    }
    return 0;
}

}  // namespace

int save(int fd, SavedLine& saved) {
    termios2 t{};
    if (const int err = get(fd, t); err != 0) {
        return err;
    }
    std::memcpy(saved.bytes, &t, sizeof t);
    return 0;
}

int restore(int fd, const SavedLine& saved) {
    termios2 t{};
    std::memcpy(&t, saved.bytes, sizeof t);
    return set(fd, t);
}

int apply(int fd, const LineMode& mode) {
    termios2 t{};
    if (const int err = get(fd, t); err != 0) {
        return err;
    }
    t.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                               ICRNL | IUCLC | IXON | IXANY | IXOFF | IMAXBEL | IUTF8);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL |
                                        ECHOPRT | ECHOKE | IEXTEN | TOSTOP | XCASE);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS |
                                        CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= size_flag(mode.data_bits) | parity_flags(mode.parity) | CREAD | CLOCAL | BOTHER;
    if (mode.stop_bits != StopBits::kOne) {
        t.c_cflag |= CSTOPB;  // with 5 data bits the UART makes this 1.5
    }
    // Input speed follows the output speed (no input speed bits set).
    t.c_ispeed = mode.speed;
    t.c_ospeed = mode.speed;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return set(fd, t);
}

int read_speed(int fd, std::uint32_t& input, std::uint32_t& output) {
    termios2 t{};
    if (const int err = get(fd, t); err != 0) {
        return err;
    }
    input = t.c_ispeed;
    output = t.c_ospeed;
    return 0;
}

}  // namespace sorvanta::line_termios
