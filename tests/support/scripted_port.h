// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/null_port.h"

namespace sorvanta::test {

// A port played by the test: bytes arrive when the test says so, opening fails when the test
// says so, and every call the loop makes is logged, so a test can tell whether the port was
// touched after STOP or END.
class ScriptedPort : public NullPort {
  public:
    // A port already open is closed first, as every port's open does.
    PortError open(const PortConfig& config) override;
    void close() override;
    [[nodiscard]] bool is_open() const override { return open_; }

    // Nothing is waiting on a closed port, whatever the line did.
    [[nodiscard]] std::size_t waiting() override;
    [[nodiscard]] Received read(std::size_t most) override;
    void discard() override;
    PortError write(std::string_view bytes) override;

    // The instrument sends bytes. A closed port loses them, as a real line does.
    void arrive(std::string_view bytes);
    // The bytes that arrived and were not taken, without logging a call.
    [[nodiscard]] std::size_t held() const { return buffer_.size(); }

    // open() fails with this errno while it is non-zero.
    int open_failure = 0;
    // Runs once the port has opened: bytes already waiting then, say.
    std::function<void()> on_open;

    // Calls that read or take input ("count", "input", "discard") and opens and closes, in
    // order.
    std::vector<std::string> log;
    // The config of the last open.
    PortConfig config;
    int opens = 0;

  private:
    bool open_ = false;
    std::string buffer_;
};

}  // namespace sorvanta::test
