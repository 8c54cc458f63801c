// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace sorvanta::demo {

// How the demo instrument shapes its lines.
struct LineStyle {
    bool control_chars = false;  // STX before and ETX after the text, as some balances send
    bool bare_cr = false;        // CR alone ends the line instead of CR LF
};

// One reading as a laboratory balance prints it: "ST,+0012.345 g" and the line end. Values
// beyond what the field holds are shown at its limit.
[[nodiscard]] std::string balance_line(double grams, const LineStyle& style);

// The bytes as a person reads them: control characters by name ("<STX>", "<CR>", "<LF>").
[[nodiscard]] std::string visible(std::string_view bytes);

// A load that drifts a little and now and then changes, so the readings look alive.
class WeightWalk {
  public:
    explicit WeightWalk(std::uint32_t seed = 1);
    [[nodiscard]] double next();

  private:
    std::mt19937 random_;
    double target_ = 12.345;
    double value_ = 12.345;
};

}  // namespace sorvanta::demo
