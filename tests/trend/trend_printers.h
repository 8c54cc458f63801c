// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include "trend/trend_history.h"
#include "trend/trend_time.h"

namespace sorvanta {

// Readable failure messages for the trend's values and spans.
inline void PrintTo(const TrendPoint& point, std::ostream* out) {
    *out << "{" << point.time << " ms, " << point.value << "}";
}
inline void PrintTo(const TimeSpan& span, std::ostream* out) {
    *out << "[" << span.from << ", " << span.to << ") ms";
}

}  // namespace sorvanta
