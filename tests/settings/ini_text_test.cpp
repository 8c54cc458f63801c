// SPDX-License-Identifier: GPL-3.0-or-later
// A settings value's text both ways, as QSettings wrote and read it: the pairs below are what the
// versions that used QSettings (Qt 6.4) wrote for each text and read from each value.
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvanta::ini {
namespace {

struct Written {
    std::string text;
    std::string value;
};

const Written kWritten[] = {
    {"", ""},
    {"plain text", "plain text"},
    {"Balance, room 3; \"north\"", R"("Balance, room 3; \"north\"")"},
    {R"(C:\data\x \ back\slash)", R"(C:\\data\\x \\ back\\slash)"},
    {" leading", R"(" leading")"},
    {"trailing ", R"("trailing ")"},
    {"tab\there", R"(tab\there)"},
    {"a=b", R"("a=b")"},
    {"semi;colon", R"("semi;colon")"},
    {"a,b", R"("a,b")"},
    {",comma", R"(",comma")"},
    {"@at start", "@@at start"},
    {"@@double", "@@@double"},
    {"@ByteArray(x)", "@@ByteArray(x)"},
    {"quote\"in", R"(quote\"in)"},
    {"Grüße, 測定", "\"Grüße, 測定\""},
    {"emoji 😀 ok", "emoji 😀 ok"},
    // After \x (or \0) a hexadecimal digit is escaped too, so it is not read as part of it.
    {"ctl\x01"
     "a",
     R"(ctl\x1\x61)"},
    {"ctl\x01"
     "g",
     R"(ctl\x1g)"},
    {std::string("n\0l", 3), R"(@String(n\0l))"},
    {"bad\xff"
     "utf8",
     "bad\xef\xbf\xbd"
     "utf8"},
    {"del\x7f"
     "x",
     "del\x7f"
     "x"},
    {"x\\", R"(x\\)"},
    {"cr\rlf\n", R"(cr\rlf\n)"},
    {"vt\vff\f", R"(vt\vff\f)"},
    {"bell\a", R"(bell\a)"},
    {"esc\x1b[0m", R"(esc\x1b[0m)"},
    {"%percent #hash [bracket]", "%percent #hash [bracket]"},
    {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0",
     "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"},
};

TEST(IniText, WrittenAsQSettingsWroteIt) {
    for (const Written& w : kWritten) {
        EXPECT_EQ(quoted_text(w.text), w.value) << w.text;
    }
}

TEST(IniText, WhatIsWrittenReadsBack) {
    for (const Written& w : kWritten) {
        if (w.text.find('\xff') == std::string::npos) {  // no UTF-8: read back as U+FFFD
            EXPECT_EQ(unquoted_text(w.value), w.text) << w.value;
        }
    }
}

const Written kRead[] = {
    {"quoted, as written", R"("quoted, as written")"},
    // An unquoted comma: the text as written when it is plain, the parts joined otherwise.
    {"a ,b,, c", "a ,b,, c"},
    {"1,5 g", "1,5 g"},
    {"READ?,x", "READ?,x"},
    {"Grüße, 測定", "Grüße, 測定"},
    {"a, b", R"(a, "b")"},
    {"a, \tb", R"(a,\tb)"},
    {"@a, @b", "@@a,@@b"},
    {"a, @b", "a,@@b"},
    {"", "@a,b"},
    {"", "@String(a,b)"},
    // Comments, quotes and the blanks around them.
    {"x", "x ;comment"},
    {"semi;colonkept", R"("semi;colon" kept)"},
    {"ab  ", R"(  "a" b  )"},
    {"x", "\t\"x\"\t"},
    {"= spaced =", " = spaced = "},
    {"", R"("" )"},
    {" ", R"("\x20")"},
    // Escapes; a backslash before any other character goes with it.
    {R"(C:\data)", R"(C:\\data)"},
    {"AB\t!", R"(\x41\102\t!)"},
    {"\x04g", R"(\x4g)"},
    {"x", R"(\8x)"},
    {"ab", R"(a\,b)"},
    {"SI\r\n", R"(SI\r\n)"},
    {"a\"b", R"("a\"b")"},
    {"\"", R"(\")"},
    {" ", R"(\x20)"},
    {"Grüß", R"(Gr\xfc\xdf)"},
    // A backslash at the very end is dropped, and the blanks before it stay.
    {"x", "x\\"},
    {"abc  ", "abc  \\"},
    {"abc  ", "abc  \\x"},
    // QSettings' typed values.
    {"19200", "@ByteArray(19200)"},
    {"abc", "@String(abc)"},
    {"", "@Invalid()"},
    {"@x", "@@x"},
    {"", "@Rect(1 2 3 4)"},
    {"@Rect(1 2)", "@Rect(1 2)"},
    {"", "@Size(1)2)"},
    {"", "@Variant(x)"},
};

TEST(IniText, ReadAsQSettingsReadIt) {
    for (const Written& r : kRead) {
        EXPECT_EQ(unquoted_text(r.value), r.text) << r.value;
    }
}

}  // namespace
}  // namespace sorvanta::ini
