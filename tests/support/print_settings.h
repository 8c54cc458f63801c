// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include "core/settings.h"
#include "core/texts.h"

namespace sorvanta {

// Settings in failure messages, key by key as the settings file names them.
inline void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{port=" << text::port_name(s.port) << " speed=" << s.speed
        << " format=" << format_text(s.line_format)
        << " flow=" << static_cast<int>(s.line_format.flow_control)
        << " stamp_date_time=" << s.stamp_date_time
        << " stamp_milliseconds=" << s.stamp_milliseconds
        << " hourly_files=" << (s.file_span == FileSpan::kHourly)
        << " data_directory=" << s.data_directory << " comment=" << s.comment
        << " line_end=" << static_cast<int>(s.line_end) << " skip_lines=" << s.skip_lines
        << " request=" << s.request << " request_interval=" << s.request_interval.count() << "ms"
        << " recent_ports=";
    for (const NetworkAddress& address : s.recent_ports) {
        *os << text::port_name(address) << ' ';
    }
    *os << "}";
}

}  // namespace sorvanta
