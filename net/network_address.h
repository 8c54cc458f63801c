// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/port.h"

namespace sorvanta {

// The schemes a device server is reached by: RFC 2217 (Telnet with the COM-port option, so the
// line's settings travel with the connection) and a plain TCP stream of the line's bytes.
inline constexpr std::string_view kRfc2217Scheme = "rfc2217";
inline constexpr std::string_view kTcpScheme = "tcp";

// Whether the text begins with one of the schemes and "://". Whoever reads a port entry asks
// this first: such a text is a network address or no port at all, never a COM number read
// from its trailing digits (tcp://host:4001 is not COM4001).
[[nodiscard]] bool has_network_scheme(std::string_view text);

// "rfc2217://HOST:PORT" or "tcp://HOST:PORT": HOST an IPv4 address, an IPv6 address in
// brackets ([::1]) or a host name; PORT 1-65535. The scheme may be in any case and is kept in
// lower case. Anything else (no port, a path, user information, spaces) is not an address.
[[nodiscard]] std::optional<NetworkAddress> parse_network_address(std::string_view text);

// The address as it is written: "rfc2217://host:4001", "tcp://[::1]:4001".
[[nodiscard]] std::string address_text(const NetworkAddress& address);

// The short form for messages and panels: "host:4001", "[::1]:4001".
[[nodiscard]] std::string short_address_text(const NetworkAddress& address);

}  // namespace sorvanta
