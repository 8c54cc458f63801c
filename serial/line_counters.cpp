// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/line_counters.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace sorvanta {

// Fetches a serial line's error counters from the kernel and turns the difference between two
// readings into event codes. Nothing is stored here: the caller keeps the earlier reading and
// hands it back as before.
std::optional<LineCounters> read_kernel_counters(int fd) {
    serial_icounter_struct c{};
    if (::ioctl(fd, TIOCGICOUNT, &c) != 0) {
        return std::nullopt;
    }
    // Past 2147483647 a kernel int turns negative; as unsigned it reads 2147483648, still a rise.
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return LineCounters{u(c.brk), u(c.frame), u(c.overrun), u(c.buf_overrun), u(c.parity)};
}

std::vector<LineEvent> counter_rises(const LineCounters& before, const LineCounters& now) {
    std::vector<LineEvent> events;
    const auto check = [&](std::uint32_t was, std::uint32_t is, LineEvent event) {
        if (is > was) {
            events.push_back(event);
        }
    };
    check(before.brk, now.brk, LineEvent::kBreak);
    check(before.frame, now.frame, LineEvent::kFrame);
    check(before.overrun, now.overrun, LineEvent::kOverrun);
    check(before.buf_overrun, now.buf_overrun, LineEvent::kRxOver);
    check(before.parity, now.parity, LineEvent::kRxParity);
    return events;
}

}  // namespace sorvanta
