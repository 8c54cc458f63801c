// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/port.h"

namespace sorvanta::test {

// A port that does nothing and has nothing: every open succeeds without opening anything,
// nothing is ever waiting, the port is never open. Fakes derive from it and play only the
// operations their test is about.
class NullPort : public Port {
  public:
    PortError open(const PortConfig&) override { return {}; }
    void close() override {}
    [[nodiscard]] bool is_open() const override { return false; }
    [[nodiscard]] std::size_t waiting() override { return 0; }
    [[nodiscard]] Received read(std::size_t) override { return {}; }
    void discard() override {}
    PortError write(std::string_view) override { return {}; }
    [[nodiscard]] std::string where() const override { return {}; }
    void set_listener(PortListener*) override {}
};

}  // namespace sorvanta::test
