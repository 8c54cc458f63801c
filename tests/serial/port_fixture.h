// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// A temporary XDG_CONFIG_HOME with a pseudo-terminal instrument aliased as COM1, and a port
// that records the codes of the events it raises.
class PortFixture : public ::testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    PortFixture() {
        // A COM number without an alias falls back to the traditional ttyS device: in an empty
        // device tree of the test's own, never on the machine's own line.
        port.set_device_root(no_devices.path());
        port.OnComm = [this] { events.push_back(port.CommEvent()); };
    }

    // Opens COM1 as the program does, at `settings`.
    void open(const std::string& settings = "9600,N,8,1") {
        ASSERT_EQ(port.CommPort(1), 0);
        ASSERT_EQ(port.LineSettings(settings), 0);
        ASSERT_EQ(port.PortOpen(true), 0);
        ASSERT_TRUE(port.PortOpen());
    }

    [[nodiscard]] int count_of(int code) const {
        int n = 0;
        for (const int e : events) {
            n += e == code ? 1 : 0;
        }
        return n;
    }

    AliasedInstrument com1;
    const TempDir& config = com1.config();
    PtyInstrument& instrument = com1.instrument();
    TempDir no_devices;
    SerialPort port;
    std::vector<int> events;
};

}  // namespace sorvanta::test
