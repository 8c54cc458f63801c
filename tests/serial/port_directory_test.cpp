// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvanta {
namespace {

// Replacement goes by character, not by byte: "\r\n" becomes two marks, while the two bytes C2 85
// become one. Printable text, ASCII or not, and the empty name come back unchanged.
TEST(DeviceNames, ShownOnOneLine) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        // A std::string, not a const char*, so that the nul row keeps all 3 of its bytes instead
        // of ending at "a".
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "FTDI FT232R USB UART A10KZ3 (ttyUSB0)", "FTDI FT232R USB UART A10KZ3 (ttyUSB0)"},
        {"not ASCII", "測定器 (ttyUSB0)", "測定器 (ttyUSB0)"},
        {"line feed", "Maker\nCOM7 (ttyUSB0)", "Maker" + fffd + "COM7 (ttyUSB0)"},
        {"carriage return and line feed", "a\r\nb", "a" + fffd + fffd + "b"},
        {"tab, escape, delete", "a\tb\x1b[1mc\x7f", "a" + fffd + "b" + fffd + "[1mc" + fffd},
        {"nul", std::string("a\0b", 3), "a" + fffd + "b"},
        {"C1 control (NEL)",
         "a\xC2\x85"
         "b",
         "a" + fffd + "b"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a" + fffd + "b" + fffd},
        {"invalid UTF-8",
         "a\xFF"
         "b",
         "a" + fffd + "b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        // A failing row is named by `what`, and the rows after it still run.
        EXPECT_EQ(one_line_name(c.name), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace sorvanta
