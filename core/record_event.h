// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "core/local_time.h"

namespace sorvanta {

// A record as it completes, for anything that shows records besides the display (a plot, a
// console). The views are valid only during the call.
struct RecordEvent {
    std::string_view text;   // the record as written and shown: the stamp, "," and the line
    std::string_view stamp;  // the stamp alone; empty when records carry none
    LocalTime line_ended;    // when its line end was taken
    // The line without its stamp.
    [[nodiscard]] std::string_view line() const {
        return stamp.empty() ? text : text.substr(stamp.size() + 1);
    }
};

}  // namespace sorvanta
