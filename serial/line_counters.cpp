// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/line_counters.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include "core/comm_control.h"

namespace sorvanta {

std::optional<LineCounters> read_kernel_counters(int fd) {
    serial_icounter_struct c{};
    if (::ioctl(fd, TIOCGICOUNT, &c) != 0) {
        return std::nullopt;
    }
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return LineCounters{u(c.brk), u(c.frame), u(c.overrun), u(c.buf_overrun), u(c.parity)};
}

std::vector<int> counter_rises(const LineCounters& before, const LineCounters& now) {
    std::vector<int> codes;
    const auto check = [&](std::uint32_t was, std::uint32_t is, int code) {
        if (is > was) {
            codes.push_back(code);
        }
    };
    check(before.brk, now.brk, comm_event::kBreak);
    check(before.frame, now.frame, comm_event::kFrame);
    check(before.overrun, now.overrun, comm_event::kOverrun);
    check(before.buf_overrun, now.buf_overrun, comm_event::kRxOver);
    check(before.parity, now.parity, comm_event::kRxParity);
    return codes;
}

}  // namespace sorvanta
