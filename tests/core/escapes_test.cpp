// SPDX-License-Identifier: GPL-3.0-or-later
// A text with escapes, both ways: what a request typed by a user sends.
#include "core/escapes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvanta {
namespace {

TEST(Escapes, DecodeGivesTheBytesEachStandsFor) {
    struct Case {
        const char* text;
        // A std::string rather than a C string, because the bytes may hold a NUL: the row ending
        // in \x00 gives its length, 4, so that the last byte counts.
        std::string bytes;
    } cases[] = {
        {"SI\\r\\n", "SI\r\n"},
        {"\\eP",
         "\x1B"
         "P"},
        {"READ?\\n", "READ?\n"},
        {"a\\tb", "a\tb"},
        {"\\x1b\\x0D\\xfF\\x00", std::string("\x1B\r\xFF\0", 4)},
        {"C:\\\\lab", "C:\\lab"},
        {"\\\\r", "\\r"},  // an escaped backslash, then the letter r
        // Anything else stands for itself: ';', ',', quotes, UTF-8.
        {"P;1,\"2\" Grüße", "P;1,\"2\" Grüße"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The wrapped optional keeps an empty result apart from a refusal: "" must decode to an
        // empty string, not to nullopt.
        EXPECT_EQ(decode_escapes(c.text), std::optional<std::string>(c.bytes)) << c.text;
    }
}

TEST(Escapes, ABackslashBeforeAnythingElseIsNoText) {
    // A lone backslash at the end, fewer than two hex digits after \x, and a capital R are each
    // refused whole, with no partial result.
    for (const char* text :
         {"\\q", "SI\\", "\\x4", "\\x", "\\xG0", "\\x4G", "\\R", "\\0", "a\\ b"}) {
        EXPECT_EQ(decode_escapes(text), std::nullopt) << text;
    }
}

TEST(Escapes, EncodeWritesEveryByteOnOneLineAndDecodesBack) {
    EXPECT_EQ(encode_escapes("SI\r\n"), "SI\\r\\n");
    EXPECT_EQ(encode_escapes("\x1B"
                             "P\t\\"),
              "\\eP\\t\\\\");
    EXPECT_EQ(encode_escapes(std::string("\0\x7F\x80\xFF", 4)), "\\x00\\x7F\\x80\\xFF");
    EXPECT_EQ(encode_escapes("READ? 1;2,3"), "READ? 1;2,3");
    std::string every_byte;
    // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        every_byte += static_cast<char>(b);
    }
    const std::string text = encode_escapes(every_byte);
    for (const char c : text) {
        // Bytes from 0x80 up fail here whether char is signed (negative, below 0x20) or unsigned
        // (above 0x7E).
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
    }
    EXPECT_EQ(decode_escapes(text), every_byte);
}

}  // namespace
}  // namespace sorvanta
