// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <utility>

#include "core/port.h"

namespace sorvanta::test {

// The config of a port at `where`, at `speed` bits a second with `format`.
[[nodiscard]] inline PortConfig config_for(PortLocation where, std::uint32_t speed = 9600,
                                           LineFormat format = {}) {
    PortConfig config;
    config.where = std::move(where);
    config.speed = speed;
    config.format = format;
    return config;
}

// A line format by its four parts.
[[nodiscard]] constexpr LineFormat line_format(int data_bits, Parity parity, int stop_bits,
                                               FlowControl flow = FlowControl::kNone) {
    return LineFormat{data_bits, parity, stop_bits, flow};
}

}  // namespace sorvanta::test
