// SPDX-License-Identifier: GPL-3.0-or-later
// Apart from pty_instrument.cpp: <asm/termbits.h>, which reads any speed, defines its own
// struct termios and flag macros, which clash with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "pty/pty_instrument.h"

namespace sorvanta {

std::optional<PtyInstrument::LineSeen> PtyInstrument::line_seen() const {
    termios2 t{};
    if (master_ < 0 || ::ioctl(master_, TCGETS2, &t) != 0) {
        return std::nullopt;
    }
    LineSeen line;
    line.speed = t.c_ospeed;
    line.two_stop_bits = (t.c_cflag & CSTOPB) != 0;
    line.rts_cts = (t.c_cflag & CRTSCTS) != 0;
    line.xon_xoff = (t.c_iflag & IXON) != 0 && (t.c_iflag & IXOFF) != 0;
    return line;
}

}  // namespace sorvanta
