// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "mqtt/topic.h"
#include "tests/support/case_name.h"

namespace sorvanta::test {
namespace {

// Checks how a topic template is filled in from a host and a port, and how a port's identity is
// written. The table rows run through one parameterized test, which compares the filled template
// with the expected topic. The separate tests cover the identity, which has to keep apart ports
// that a topic may not, and the name of this machine.
struct TopicCase {
    std::string name;
    std::string topic_template;
    std::string host;
    PortLocation port;
    std::string topic;
};

class FilledTopic : public testing::TestWithParam<TopicCase> {};

TEST_P(FilledTopic, NamesThePortAndHostAsSingleLevels) {
    const TopicCase& row = GetParam();
    EXPECT_EQ(fill_topic(row.topic_template, row.host, row.port), row.topic);
}

// Characters that would add a level or act as a wildcard become one underscore each: in "evil/#/+"
// the four characters after "evil" give "evil____", and "a/b+" with port 1 gives "a_b_" plus "_1".
// The NUL row passes its length of 3, since a plain literal would end at the NUL and test just
// "a".
INSTANTIATE_TEST_SUITE_P(
    Rows, FilledTopic,
    testing::Values(
        TopicCase{"ComNumber", "sorvanta/{host}/{port}", "lab-pc", ComPort{3},
                  "sorvanta/lab-pc/COM3"},
        TopicCase{"DeviceById", "sorvanta/{host}/{port}", "lab-pc",
                  DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"},
                  "sorvanta/lab-pc/usb-FTDI_FT232R_A1B2-if00-port0"},
        TopicCase{"DeviceName", "sorvanta/{host}/{port}", "lab-pc", DevicePath{"/dev/ttyXYZ0"},
                  "sorvanta/lab-pc/ttyXYZ0"},
        TopicCase{"NetworkPort", "sorvanta/{host}/{port}", "lab-pc",
                  NetworkAddress{"tcp", "host", 4001}, "sorvanta/lab-pc/host_4001"},
        TopicCase{"Rfc2217Port", "{port}", "h", NetworkAddress{"rfc2217", "ds.lab", 2217},
                  "ds.lab_2217"},
        TopicCase{"PlaceholdersTwiceAndText", "a/{port}/b/{host}/{port}", "h", ComPort{12},
                  "a/COM12/b/h/COM12"},
        TopicCase{"UnknownPlaceholderStays", "a/{site}/{port}", "h", ComPort{1}, "a/{site}/COM1"},
        TopicCase{"HostWithWildcardsAndLevels", "s/{host}/{port}", "evil/#/+", ComPort{1},
                  "s/evil____/COM1"},
        TopicCase{"HostWithNul", "s/{host}", std::string("a\0b", 3), ComPort{1}, "s/a_b"},
        TopicCase{"NetworkHostWithSlash", "s/{port}", "h", NetworkAddress{"tcp", "a/b+", 1},
                  "s/a_b__1"}),
    case_name<TopicCase>);

// The identity keeps the full device path and the scheme. A topic has neither: tcp and rfc2217 on
// the same host and port would share one topic name.
TEST(Topic, APortIdentityTellsPortsApart) {
    EXPECT_EQ(port_identity(ComPort{3}), "COM3");
    EXPECT_EQ(port_identity(DevicePath{"/dev/serial/by-id/usb-X"}), "/dev/serial/by-id/usb-X");
    EXPECT_EQ(port_identity(NetworkAddress{"rfc2217", "host", 4001}), "rfc2217://host:4001");
    EXPECT_NE(port_identity(NetworkAddress{"tcp", "host", 4001}),
              port_identity(NetworkAddress{"rfc2217", "host", 4001}));
}

// The name depends on the machine running the test, so no fixed value can be expected.
TEST(Topic, ThisHostHasAName) {
    EXPECT_FALSE(this_host_name().empty());
}

}  // namespace
}  // namespace sorvanta::test
