// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel flags a line format becomes. A pseudo-terminal keeps its line at 8 bits without
// PARENB whatever it is asked (CS5, CS6 and PARENB come back as CS8 and no parity here), so the
// data bits and parity are checked here, in the flags handed to the driver; the port's tests read
// back what a pseudo-terminal holds, PARODD and CMSPAR among it.
#include "serial/line_termios.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <ostream>

#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

struct FlagsCase {
    const char* name;
    LineFormat format;
    tcflag_t size;
    tcflag_t parity;  // PARENB, PARODD, CMSPAR
    bool two_stop_bits;
    bool rts_cts;
    bool xon_xoff;
};

void PrintTo(const FlagsCase& c, std::ostream* os) {
    *os << c.name;
}

class LineFlagsFor : public ::testing::TestWithParam<FlagsCase> {};

// From flags with every bit set, as a line cooked every way would have them: what the format
// does not ask for is cleared.
TEST_P(LineFlagsFor, AFormatAreItsBitsAndNoOthers) {
    const FlagsCase& c = GetParam();
    constexpr std::uint32_t kAll = ~std::uint32_t{0};
    const line_termios::LineFlags f = line_termios::raw_flags({kAll, kAll, kAll, kAll}, c.format);
    EXPECT_EQ(f.control & CSIZE, c.size);
    EXPECT_EQ(f.control & (PARENB | PARODD | CMSPAR), c.parity);
    EXPECT_EQ((f.control & CSTOPB) != 0, c.two_stop_bits);
    EXPECT_EQ((f.control & CRTSCTS) != 0, c.rts_cts);
    EXPECT_EQ(f.input & (IXON | IXOFF | IXANY), c.xon_xoff ? tcflag_t{IXON | IXOFF} : 0U);
    EXPECT_EQ(f.control & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
    // Nothing the line delivers is checked, dropped, stripped or translated.
    EXPECT_EQ(
        f.input & (INPCK | IGNPAR | PARMRK | ISTRIP | IGNBRK | BRKINT | ICRNL | INLCR | IGNCR), 0U);
    EXPECT_EQ(f.local & (ICANON | ECHO | ISIG | IEXTEN), 0U);
    EXPECT_EQ(f.output & OPOST, 0U);
}

constexpr LineFormat format(int data, Parity parity, int stop, FlowControl flow) {
    return LineFormat{data, parity, stop, flow};
}

const FlagsCase kFlagsCases[] = {
    {"EightNoneOne", format(8, Parity::kNone, 1, FlowControl::kNone), CS8, 0, false, false, false},
    {"SevenEvenOne", format(7, Parity::kEven, 1, FlowControl::kNone), CS7, PARENB, false, false,
     false},
    {"SevenOddTwo", format(7, Parity::kOdd, 2, FlowControl::kNone), CS7, PARENB | PARODD, true,
     false, false},
    {"EightEvenOneRtsCts", format(8, Parity::kEven, 1, FlowControl::kRtsCts), CS8, PARENB, false,
     true, false},
    {"EightNoneOneXonXoff", format(8, Parity::kNone, 1, FlowControl::kXonXoff), CS8, 0, false,
     false, true},
    {"EightOddOne", format(8, Parity::kOdd, 1, FlowControl::kNone), CS8, PARENB | PARODD, false,
     false, false},
    {"FiveNoneOne", format(5, Parity::kNone, 1, FlowControl::kNone), CS5, 0, false, false, false},
    {"SixEvenTwo", format(6, Parity::kEven, 2, FlowControl::kNone), CS6, PARENB, true, false,
     false},
    // Mark and space: the parity bit fixed (CMSPAR), at 1 (PARODD) or at 0.
    {"EightMarkOne", format(8, Parity::kMark, 1, FlowControl::kNone), CS8, PARENB | CMSPAR | PARODD,
     false, false, false},
    {"SevenSpaceOne", format(7, Parity::kSpace, 1, FlowControl::kNone), CS7, PARENB | CMSPAR, false,
     false, false},
    {"FiveMarkTwo", format(5, Parity::kMark, 2, FlowControl::kNone), CS5, PARENB | CMSPAR | PARODD,
     true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineFlagsFor, ::testing::ValuesIn(kFlagsCases),
                         test::case_name<FlagsCase>);

}  // namespace
}  // namespace sorvanta
