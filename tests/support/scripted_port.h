// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/null_port.h"

namespace sorvanta::test {

// A serial port played by the test: bytes arrive when the test says so, opening fails when the
// test says so, and every call the loop makes is logged, so a test can tell whether the port was
// touched after STOP or END.
class ScriptedPort : public NullPort {
  public:
    int CommPort(std::int16_t port) override;
    [[nodiscard]] std::int16_t CommPort() const override { return port_; }
    int LineSettings(std::string_view text) override;
    int InputLen(int count) override;

    int PortOpen(bool open) override;
    [[nodiscard]] bool PortOpen() const override { return open_; }

    // Nothing is waiting on a closed port, whatever the line did.
    [[nodiscard]] int InBufferCount() override;
    int InBufferCount(int count) override;
    [[nodiscard]] std::string Input() override;
    int Output(std::string_view text) override;

    // The instrument sends bytes. A closed port loses them, as a real line does.
    void arrive(std::string_view bytes);
    [[nodiscard]] std::size_t waiting() const { return buffer_.size(); }

    // PortOpen(true) fails with this errno while it is non-zero.
    int open_failure = 0;
    // Runs once the port has opened: bytes already waiting then, say.
    std::function<void()> on_open;

    // Calls that read or take input ("count", "input", "discard") and opens and closes, in
    // order. Setters are not logged.
    std::vector<std::string> log;
    std::string settings;
    int opens = 0;

  private:
    std::int16_t port_ = 1;
    bool open_ = false;
    int input_len_ = 0;
    std::string buffer_;
};

}  // namespace sorvanta::test
