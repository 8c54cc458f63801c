// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "net/telnet.h"

namespace sorvanta::test {

// Takes ints so that values such as 255 need no cast at the call; each should lie in 0 to 255.
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Most significant byte first: 9600 is 0x2580 and gives 0, 0, 37, 128.
inline std::string four_bytes(std::uint32_t value) {
    return bytes({static_cast<int>(value >> 24 & 0xFF), static_cast<int>(value >> 16 & 0xFF),
                  static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)});
}

// A COM-port request as the client sends it, and a server's answer as a command and as bytes.
inline std::string com_port_request(int code, std::string_view value) {
    return telnet::subnegotiation(telnet::kComPort, bytes({code}) + std::string(value));
}

// An answer's code is the request's plus 100, so 1 becomes 101. The value stands here as a reader
// delivers it, with no IAC doubled.
inline telnet::Command answer(int code, std::string_view value) {
    return telnet::Command{telnet::Command::Kind::kSubnegotiation, telnet::kComPort,
                           bytes({100 + code}) + std::string(value)};
}

inline std::string answer_bytes(int code, std::string_view value) {
    // Goes through subnegotiation(), which adds the frame and doubles each IAC in the value.
    return com_port_request(100 + code, value);
}

}  // namespace sorvanta::test
