// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_records.h"

#include <optional>

namespace sorvanta {

void TrendRecords::merge_filled(const TrendHistory& filled, const FillResult& result) {
    // Read before the merge, which can move the earliest value back. With no live value the span
    // is the whole day.
    const std::optional<TimeSpan> live = history_.extent();
    history_.merge(filled, TimeSpan{0, live ? live->from : kMillisPerDay});
    filled_without_value_ += result.without_value;
    filled_unit_ = result.unit;
}

}  // namespace sorvanta
