// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/port.h"
#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/port_config.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watched_ticker.h"

namespace sorvanta::test {

// COM1 at `speed` bits a second with `format`, as a run of the start values opens it.
[[nodiscard]] inline PortConfig com1_config(std::uint32_t speed = 9600, LineFormat format = {}) {
    return config_for(ComPort{1}, speed, format);
}

// A temporary XDG_CONFIG_HOME with a pseudo-terminal instrument aliased as COM1, and a port
// whose listener is the fixture: it counts the readable notices and notes the line events.
class PortFixture : public ::testing::Test, public PortListener {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    PortFixture() {
        // A COM number without an alias falls back to the traditional ttyS device: in an empty
        // device tree of the test's own, never on the machine's own line.
        port.set_device_root(no_devices.path());
        port.set_listener(this);
    }

    void on_readable() override { ++readable; }
    void on_line_event(LineEvent event) override { events.push_back(event); }

    // Opens COM1 as the program does, at `speed` with `format`.
    void open(std::uint32_t speed = 9600, LineFormat format = {}) {
        ASSERT_EQ(port.open(com1_config(speed, format)).number, 0);
        ASSERT_TRUE(port.is_open());
    }

    [[nodiscard]] int count_of(LineEvent event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    [[nodiscard]] bool saw(LineEvent event) const { return count_of(event) > 0; }

    AliasedInstrument com1;
    const TempDir& config = com1.config();
    PtyInstrument& instrument = com1.instrument();
    TempDir no_devices;
    WatchedTicker ticker;
    FixedClock clock{may25(10, 0, 0)};
    SerialPort port{ticker, clock.clock()};
    std::vector<LineEvent> events;
    int readable = 0;
};

}  // namespace sorvanta::test
