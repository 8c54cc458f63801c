// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/network_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace sorvanta {

namespace {

constexpr std::string_view kSeparator = "://";
constexpr std::size_t kMostNameLength = 253;
constexpr std::size_t kMostLabelLength = 63;
constexpr unsigned kMostPort = 65535;

// Changes ASCII letters alone, whatever the locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `scheme` must be in lower case, as only the text's letters are lowered. The length test comes
// first so that the loop cannot index past a short text.
bool starts_with_scheme(std::string_view text, std::string_view scheme) {
    if (text.size() < scheme.size() + kSeparator.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (lower(text[i]) != scheme[i]) {
            return false;
        }
    }
    return text.substr(scheme.size(), kSeparator.size()) == kSeparator;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_label_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool is_ipv4(const std::string& text) {
    std::array<unsigned char, 4> bytes{};
    return inet_pton(AF_INET, text.c_str(), bytes.data()) == 1;
}

bool is_ipv6(const std::string& text) {
    std::array<unsigned char, 16> bytes{};
    return inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1;
}

// Labels of letters, digits, '-' and '_' between dots, none empty nor starting or ending with
// '-'. A text of digits and dots alone must be a whole dotted IPv4 address: the resolver would
// read "127.1" or "010.0.0.1" in ways nobody writing them expects.
bool is_host(const std::string& host) {
    if (host.empty() || host.size() > kMostNameLength) {
        return false;
    }
    if (std::all_of(host.begin(), host.end(), [](char c) { return is_digit(c) || c == '.'; })) {
        return is_ipv4(host);
    }
    std::size_t start = 0;
    // The `<=` lets a trailing dot be seen: for "plant." the last round starts at 6, the text's
    // size, finds an empty label and refuses the host.
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = std::string_view(host).substr(start, dot - start);
        if (label.empty() || label.size() > kMostLabelLength || label.front() == '-' ||
            label.back() == '-' || !std::all_of(label.begin(), label.end(), is_label_char)) {
            return false;
        }
        start = dot + 1;
    }
    return true;
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
    // Five digits at most keep the value to 99999, so the sum cannot overflow. Leading zeros pass,
    // "00080" being 80, while "0" and "65536" are refused below.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), is_digit)) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > kMostPort) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string host_text(const NetworkAddress& address) {
    // An IPv6 address is bracketed, or its colons would run into the port's.
    if (address.host.find(':') != std::string::npos) {
        return "[" + address.host + "]";
    }
    return address.host;
}

}  // namespace

bool has_network_scheme(std::string_view text) {
    return starts_with_scheme(text, kRfc2217Scheme) || starts_with_scheme(text, kTcpScheme);
}

std::optional<NetworkAddress> parse_network_address(std::string_view text) {
    NetworkAddress address;
    for (const std::string_view scheme : {kRfc2217Scheme, kTcpScheme}) {
        if (starts_with_scheme(text, scheme)) {
            // Takes the constant's spelling instead of the user's, so upper and lower case in the
            // text give equal addresses. Left empty, it tells the test below that no scheme
            // matched.
            address.scheme = scheme;
            text.remove_prefix(scheme.size() + kSeparator.size());
            break;
        }
    }
    if (address.scheme.empty()) {
        return std::nullopt;
    }

    std::string_view port_text;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        // When the bracket is the last character, substr gives an empty text, not an exception,
        // and the missing port is refused.
        if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") {
            return std::nullopt;
        }
        // The host is kept without brackets: "[::1]:4001" gives "::1" and the port text "4001".
        address.host = text.substr(1, close - 1);
        if (!is_ipv6(address.host)) {
            return std::nullopt;
        }
        port_text = text.substr(close + 2);
    } else {
        // The first colon splits, so an IPv6 address without brackets is refused: "fe80::1:4001"
        // leaves ":1:4001" as the port, which is not all digits.
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        address.host = text.substr(0, colon);
        if (!is_host(address.host)) {
            return std::nullopt;
        }
        port_text = text.substr(colon + 1);
    }

    const auto port = parse_port(port_text);
    if (!port) {
        return std::nullopt;
    }
    address.port = *port;
    return address;
}

std::string address_text(const NetworkAddress& address) {
    return address.scheme + std::string(kSeparator) + short_address_text(address);
}

// Leaves the scheme out, so parse_network_address cannot read this form back; address_text gives
// the one it can.
std::string short_address_text(const NetworkAddress& address) {
    return host_text(address) + ":" + std::to_string(address.port);
}

}  // namespace sorvanta
