// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "net/network_port.h"
#include "tests/net/manual_ticker.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {

// Hears a port: counts the readable notices, takes the bytes (unless told to leave them) and
// keeps the line events.
class RecordingListener final : public PortListener {
  public:
    explicit RecordingListener(Port& port) : port_(port) {}

    void on_readable() override {
        ++readable;
        if (take) {
            received += port_.read(0).bytes;
        }
    }
    void on_line_event(LineEvent event) override { events.push_back(event); }

    [[nodiscard]] bool heard(LineEvent event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    bool take = true;
    int readable = 0;
    std::string received;
    std::vector<LineEvent> events;

  private:
    Port& port_;
};

// A network port on a ticker the test moves on, heard by a recording listener.
class NetworkPortTest : public testing::Test {
  protected:
    NetworkPortTest() { port.set_listener(&listener); }
    ~NetworkPortTest() override { port.set_listener(nullptr); }

    PortError open(const NetworkAddress& address, std::uint32_t speed = 19200,
                   LineFormat format = {}) {
        return port.open(PortConfig{address, speed, format});
    }

    bool wait_for(LineEvent event) {
        return QTest::qWaitFor([&] { return listener.heard(event); }, kPatienceMs);
    }
    bool wait_for(NetworkPort::State state) {
        return QTest::qWaitFor([&] { return port.state() == state; }, kPatienceMs);
    }
    bool wait_for_received(std::size_t count) {
        return QTest::qWaitFor([&] { return listener.received.size() >= count; }, kPatienceMs);
    }
    bool wait_for_waiting(std::size_t count) {
        return QTest::qWaitFor([&] { return port.waiting() >= count; }, kPatienceMs);
    }

    ManualTicker ticker;
    NetworkPort port{ticker};
    RecordingListener listener{port};
};

}  // namespace sorvanta::test
