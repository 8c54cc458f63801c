// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/comm_control.h"

namespace sorvanta::test {

// A port that does nothing and has nothing: every setter succeeds, nothing is ever waiting,
// the port never opens. Fakes derive from it and play only the operations their test is about.
class NullPort : public CommControl {
  public:
    int CommPort(std::int16_t) override { return 0; }
    [[nodiscard]] std::int16_t CommPort() const override { return 0; }
    int LineSettings(std::string_view) override { return 0; }
    int Handshaking(FlowControl) override { return 0; }
    int InputLen(int) override { return 0; }
    int DTREnable(bool) override { return 0; }
    int RTSEnable(bool) override { return 0; }
    int RThreshold(int) override { return 0; }
    int SThreshold(int) override { return 0; }
    int PortOpen(bool) override { return 0; }
    [[nodiscard]] bool PortOpen() const override { return false; }
    [[nodiscard]] int InBufferCount() override { return 0; }
    int InBufferCount(int) override { return 0; }
    [[nodiscard]] std::string Input() override { return {}; }
    int Output(std::string_view) override { return 0; }
    [[nodiscard]] int CommEvent() const override { return 0; }
    int CommDevice(std::string_view) override { return 0; }
    [[nodiscard]] std::string DevicePath() const override { return {}; }
};

}  // namespace sorvanta::test
