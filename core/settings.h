// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/port.h"
#include "core/publish_settings.h"

namespace sorvanta {

// One data file a day ("yyyymmdd.txt") or one an hour ("yyyymmdd_hh.txt").
enum class FileSpan { kDaily, kHourly };

// The parity's letter in a format such as "7E1".
[[nodiscard]] constexpr char parity_letter(Parity parity) {
    switch (parity) {
        case Parity::kEven:
            return 'E';
        case Parity::kOdd:
            return 'O';
        case Parity::kNone:
            break;
    }
    return 'N';
}

// The framing as it is usually written: data bits, parity letter, stop bits ("8N1", "7E1").
[[nodiscard]] inline std::string format_text(const LineFormat& format) {
    return std::to_string(format.data_bits) + parity_letter(format.parity) +
           std::to_string(format.stop_bits);
}

// The settings: what the Settings window shows and hands over whole at its Close, and what a
// run reads. The members' initial values are the start values, except the data directory,
// which is chosen when the program starts. Text is bytes: the comment is UTF-8.
struct Settings {
    std::string data_directory;      // directory for data files
    // The port: a COM number (the start value COM1), or a device path given instead (a settings
    // file's "/dev/serial/by-id/..."). The window gives such a device a COM number at start; the
    // logger without a window opens the path itself.
    PortLocation port = ComPort{1};
    // The speed as chosen: the speed box's text, kept as it stands. A run reads it as a whole
    // number of bits a second (port_config), and a text that is no speed fails there.
    std::string speed = "9600";
    LineFormat line_format;
    bool stamp_date_time = false;  // records carry the date/time stamp
    bool stamp_milliseconds = false;      // the stamp carries milliseconds
    std::string comment;   // last field of every data-file header
    FileSpan file_span = FileSpan::kDaily;
    MqttSettings mqtt;  // publishing the records to a broker; none at the start

    friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace sorvanta
