// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/network_address.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

struct AddressCase {
    std::string name;
    std::string text;
    std::optional<NetworkAddress> address;  // empty: not an address
};

class NetworkAddressParse : public testing::TestWithParam<AddressCase> {};

// The comparison is between optionals: a refused text has to give an empty one, and an accepted
// text has to match in scheme, host and port.
TEST_P(NetworkAddressParse, ReadsTheAddressOrNone) {
    const AddressCase& row = GetParam();
    EXPECT_EQ(parse_network_address(row.text), row.address) << row.text;
}

NetworkAddress at(const std::string& scheme, const std::string& host, std::uint16_t port) {
    return NetworkAddress{scheme, host, port};
}

// Ports run from 1 to 65535, so 0 and 65536 are refused, while "04001" reads as 4001. The scheme
// comes out in lower case and IPv6 hosts lose their brackets, which are required around IPv6 and
// refused around anything else. Hosts made of digits and dots must be full IPv4 addresses, so
// "127.1" is no name either. A host label may have 63 characters but not 64. Nothing may stand
// before, between or after the parts, not even a space or a slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkAddressParse,
    testing::Values(
        AddressCase{"Rfc2217Name", "rfc2217://moxa-1.lab:4001", at("rfc2217", "moxa-1.lab", 4001)},
        AddressCase{"TcpIpv4", "tcp://127.0.0.1:4001", at("tcp", "127.0.0.1", 4001)},
        AddressCase{"Ipv6InBrackets", "rfc2217://[::1]:4001", at("rfc2217", "::1", 4001)},
        AddressCase{"Ipv6Full", "tcp://[fe80::1:2:3:4]:23", at("tcp", "fe80::1:2:3:4", 23)},
        AddressCase{"SchemeInAnyCase", "RFC2217://host:1", at("rfc2217", "host", 1)},
        AddressCase{"TcpUpperCase", "TCP://host:65535", at("tcp", "host", 65535)},
        AddressCase{"LocalhostName", "tcp://localhost:7000", at("tcp", "localhost", 7000)},
        AddressCase{"UnderscoreInName", "tcp://lab_server:7000", at("tcp", "lab_server", 7000)},
        AddressCase{"LeadingZeroPort", "tcp://host:04001", at("tcp", "host", 4001)},
        AddressCase{"PortZero", "tcp://host:0", std::nullopt},
        AddressCase{"PortTooHigh", "tcp://host:65536", std::nullopt},
        AddressCase{"PortSixDigits", "tcp://host:100000", std::nullopt},
        AddressCase{"NoPort", "rfc2217://host", std::nullopt},
        AddressCase{"EmptyPort", "rfc2217://host:", std::nullopt},
        AddressCase{"SignedPort", "tcp://host:+4001", std::nullopt},
        AddressCase{"NoHost", "tcp://:4001", std::nullopt},
        AddressCase{"Nothing", "", std::nullopt},
        AddressCase{"SchemeAlone", "tcp://", std::nullopt},
        AddressCase{"ComPort", "COM3", std::nullopt},
        AddressCase{"DevicePath", "/dev/serial/by-id/usb-lab", std::nullopt},
        AddressCase{"OtherScheme", "http://host:80", std::nullopt},
        AddressCase{"SchemeWithoutSlashes", "tcp:host:4001", std::nullopt},
        AddressCase{"PathAfterPort", "tcp://host:4001/", std::nullopt},
        AddressCase{"UserInfo", "tcp://user@host:4001", std::nullopt},
        AddressCase{"SpaceInside", "tcp://host :4001", std::nullopt},
        AddressCase{"SpaceAfter", "tcp://host:4001 ", std::nullopt},
        AddressCase{"TwoPorts", "tcp://host:1:2", std::nullopt},
        AddressCase{"Ipv6WithoutBrackets", "tcp://::1:4001", std::nullopt},
        AddressCase{"BracketsWithoutIpv6", "tcp://[host]:4001", std::nullopt},
        AddressCase{"Ipv4InBrackets", "tcp://[127.0.0.1]:4001", std::nullopt},
        AddressCase{"UnclosedBracket", "tcp://[::1:4001", std::nullopt},
        AddressCase{"NoColonAfterBracket", "tcp://[::1]4001", std::nullopt},
        AddressCase{"ShortIpv4", "tcp://127.1:4001", std::nullopt},
        AddressCase{"ThreeOctets", "tcp://127.0.1:4001", std::nullopt},
        AddressCase{"EmptyLabel", "tcp://lab..server:4001", std::nullopt},
        AddressCase{"TrailingDot", "tcp://server.:4001", std::nullopt},
        AddressCase{"LabelStartsWithDash", "tcp://-server:4001", std::nullopt},
        AddressCase{"LabelTooLong", "tcp://" + std::string(64, 'a') + ":4001", std::nullopt},
        AddressCase{"LongestLabel", "tcp://" + std::string(63, 'a') + ":4001",
                    at("tcp", std::string(63, 'a'), 4001)},
        AddressCase{"ShellCharacters", "tcp://host;rm:4001", std::nullopt}),
    test::case_name<AddressCase>);

TEST(NetworkAddressText, WritesTheAddressBackAndItsShortForm) {
    struct Row {
        NetworkAddress address;
        std::string text;
        std::string short_text;
    };
    // The IPv6 row shows why brackets are put back in both forms: without them "::1:4001" would
    // not tell where the host ends and the port begins.
    const Row rows[] = {
        {at("rfc2217", "host", 4001), "rfc2217://host:4001", "host:4001"},
        {at("tcp", "127.0.0.1", 7), "tcp://127.0.0.1:7", "127.0.0.1:7"},
        {at("rfc2217", "::1", 4001), "rfc2217://[::1]:4001", "[::1]:4001"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(address_text(row.address), row.text);
        EXPECT_EQ(short_address_text(row.address), row.short_text);
        // Reading the written text gives the same address again, so a text that was stored can be
        // used to open the same port.
        EXPECT_EQ(parse_network_address(row.text), row.address) << row.text;
    }
}

TEST(NetworkAddressScheme, IsSeenBeforeAnyTrailingDigits) {
    // A port entry with a scheme is an address or nothing: never the COM number of its digits.
    EXPECT_TRUE(has_network_scheme("tcp://host:4001"));
    EXPECT_TRUE(has_network_scheme("Rfc2217://host:4001"));
    // Having a scheme is a weaker claim than being an address. This text has a space in the host
    // and no port, so it is seen as a network entry and then refused by the parser.
    EXPECT_TRUE(has_network_scheme("tcp://no port"));
    EXPECT_FALSE(parse_network_address("tcp://no port"));
    EXPECT_FALSE(has_network_scheme("COM4001"));
    // The slashes are part of what marks a scheme; a colon after "tcp" is not enough.
    EXPECT_FALSE(has_network_scheme("tcp:4001"));
    EXPECT_FALSE(has_network_scheme("/dev/tcp://4001"));
}

}  // namespace
}  // namespace sorvanta
