#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mscomm.h"
#include "port_names.h"
#include "pty_instrument.h"
#include "temp_dir.h"

namespace sorvanta::test {

// A temporary XDG_CONFIG_HOME with a pseudo-terminal instrument aliased as COM1, and a port
// that records the codes of the events it raises.
class PortFixture : public ::testing::Test {
  protected:
    PortFixture() {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        std::string error;
        if (!instrument.make_alias(port_alias_path(1), &error)) {
            ADD_FAILURE() << error;
        }
        port.OnComm = [this] { events.push_back(port.CommEvent()); };
    }
    ~PortFixture() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // Opens COM1 as the program does, at `settings`.
    void open(const std::string& settings = "9600,N,8,1") {
        ASSERT_EQ(port.CommPort(1), 0);
        ASSERT_EQ(port.Settings(settings), 0);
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

    TempDir config;
    PtyInstrument instrument;
    MSComm port;
    std::vector<int> events;
};

}  // namespace sorvanta::test
