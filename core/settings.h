// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/port.h"
#include "core/publish_settings.h"

namespace sorvanta {

// One data file a day ("yyyymmdd.txt") or one an hour ("yyyymmdd_hh.txt").
enum class FileSpan { kDaily, kHourly };

// What ends a line the instrument sends.
enum class LineEnd {
    kCr,      // CR; an LF right after it is dropped (the start value)
    kLf,      // LF; a CR is dropped, as the control code it is
    kCrOrLf,  // either; CR LF or LF CR is one line end, not two
};

// The parity's letter in a format such as "7E1".
[[nodiscard]] constexpr char parity_letter(Parity parity) {
    switch (parity) {
        case Parity::kEven:
            return 'E';
        case Parity::kOdd:
            return 'O';
        case Parity::kMark:
            return 'M';
        case Parity::kSpace:
            return 'S';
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
    std::string data_directory;  // directory for data files
    // The port: a COM number (the start value COM1), or a device path given instead (a settings
    // file's "/dev/serial/by-id/..."). The window gives such a device a COM number at start; the
    // logger without a window opens the path itself.
    PortLocation port = ComPort{1};
    // The speed as chosen: the speed box's text, kept as it stands. A run reads it as a whole
    // number of bits a second (port_config), and a text that is no speed fails there.
    std::string speed = "9600";
    LineFormat line_format;
    bool stamp_date_time = false;     // records carry the date/time stamp
    bool stamp_milliseconds = false;  // the stamp carries milliseconds
    std::string comment;              // last field of every data-file header
    FileSpan file_span = FileSpan::kDaily;
    LineEnd line_end = LineEnd::kCr;  // taken at START, with the port's settings
    // Line ends START skips (0-9), so that a run begins on a whole line; 0 records the first
    // line at once. Taken at START.
    int skip_lines = 3;
    // What a polled instrument is asked, with its escapes as written (SI\r\n; escapes.h):
    // always a text decode_escapes takes, spelled as encode_escapes spells it; empty: never.
    // Sent when the port opens for a run, then every request_interval (request_interval.h).
    std::string request;
    std::chrono::milliseconds request_interval{1000};
    // The network ports chosen before, newest first, for the port list to offer again.
    std::vector<NetworkAddress> recent_ports;
    MqttSettings mqtt;  // publishing the records to a broker; none at the start

    friend bool operator==(const Settings&, const Settings&) = default;
};

// How many network ports the port list remembers.
inline constexpr std::size_t kRecentPortsKept = 8;

// The recent ports with `address` first, once, and the oldest past kRecentPortsKept gone.
[[nodiscard]] inline std::vector<NetworkAddress> with_recent_port(
    std::vector<NetworkAddress> recent, const NetworkAddress& address) {
    std::erase(recent, address);
    recent.insert(recent.begin(), address);
    if (recent.size() > kRecentPortsKept) {
        recent.resize(kRecentPortsKept);
    }
    return recent;
}

}  // namespace sorvanta
