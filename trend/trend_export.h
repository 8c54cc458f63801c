// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "trend/trend_history.h"
#include "trend/trend_time.h"

namespace sorvanta {

// How a span is written out: its values one by one, or a row per second.
enum class ExportForm { kValues, kSeconds };

// One by one when the history holds every value of the span so; otherwise a row per second for
// the whole span, the values held one by one summed up too, so the file keeps one form.
[[nodiscard]] ExportForm export_form(const TrendHistory& history, TimeSpan span);

// The span as CSV, a header row first, each row ended by CR LF: "time,value,unit", or
// "time,min,max,mean,last,unit" with a second's first millisecond as its time. Times are ISO
// 8601 local times to the millisecond with their UTC offset (2026-12-20T11:05:03.250+01:00);
// values are written in the fewest digits that read back the same; the unit of the values
// closes every row, quoted when it holds a comma, a quote or a line break. A history holding
// no day gives the header alone.
void write_trend_csv(std::ostream& out, const TrendHistory& history, TimeSpan span,
                     std::string_view unit = {});
[[nodiscard]] std::string trend_csv(const TrendHistory& history, TimeSpan span,
                                    std::string_view unit = {});

// A CSV field as written: as it is, or in double quotes with its own quotes doubled.
[[nodiscard]] std::string csv_field(std::string_view text);

}  // namespace sorvanta
