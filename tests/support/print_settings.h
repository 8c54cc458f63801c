// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

#include "acquisition/kvtm37_def.h"

namespace sorvanta {

// Settings in failure messages, key by key as the settings file names them.
inline void PrintTo(const kvtm37_def& s, std::ostream* os) {
    *os << "{port=" << (s.port_device.empty() ? "COM" + std::to_string(s.com_port) : s.port_device)
        << " speed=" << s.baud_rate << " format=" << format_text(s.line_format)
        << " flow=" << static_cast<int>(s.line_format.flow_control)
        << " stamp_date_time=" << s.flg_datetime << " stamp_milliseconds=" << s.flg_msec
        << " hourly_files=" << (s.file_span == FileSpan::kHourly)
        << " data_directory=" << s.save_path << " comment=" << s.file_comment << "}";
}

}  // namespace sorvanta
