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
    // Each address is written with the same port_name text as the port key and is followed by a
    // space, the last one included. Two addresses A and B therefore print as "recent_ports=A B "
    // and, as the next key brings its own leading space, two spaces stand before mqtt_broker. An
    // empty list prints nothing after the equals sign, so the key stays visible in the message and
    // only one space follows it.
    for (const NetworkAddress& address : s.recent_ports) {
        *os << text::port_name(address) << ' ';
    }
    *os << " mqtt_broker=" << s.mqtt.broker << " mqtt_topic=" << s.mqtt.topic
        << " mqtt_qos=" << s.mqtt.qos << " mqtt_payload=" << static_cast<int>(s.mqtt.payload)
        << " mqtt_credentials=" << s.mqtt.credentials << " mqtt_ca_file=" << s.mqtt.ca_file
        << " mqtt_client_certificate=" << s.mqtt.client_certificate
        << " mqtt_client_key=" << s.mqtt.client_key
        << " mqtt_version=" << static_cast<int>(s.mqtt.version) << "}";
}

}  // namespace sorvanta
