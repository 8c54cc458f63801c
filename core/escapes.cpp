// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/escapes.h"

namespace sorvanta {

namespace {

// Turns text with escapes into raw bytes and back, in one pass each way. Decoding reads a
// backslash together with the code after it and gives up the whole text at the first malformed
// one, so no partial result comes out. Encoding writes only forms that decoding accepts. The other
// way round the text may change: \x41 decodes to A, which encodes as a plain A.
constexpr char kEscape = 0x1B;

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> decode_escapes(std::string_view text) {
    std::string bytes;
    // Enough for any text: an escape takes two or four characters and yields one byte.
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // Steps onto the character that names the escape; the check keeps the switch from reading
        // past a text that ends in the backslash.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case 'r':
                bytes += '\r';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'e':
                bytes += kEscape;
                break;
            case '\\':
                bytes += '\\';
                break;
            case 'x': {
                // Each digit's position is checked before it is read, so a text ending in \x4 is
                // refused. For \x1B the digits 1 and 11 give 1 * 16 + 11 = 27.
                const auto high = i + 1 < text.size() ? hex_digit(text[i + 1]) : std::nullopt;
                const auto low = i + 2 < text.size() ? hex_digit(text[i + 2]) : std::nullopt;
                if (!high || !low) {
                    return std::nullopt;
                }
                bytes += static_cast<char>(*high * 16 + *low);
                // Leaves i on the second digit; the loop's own step moves past it.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return bytes;
}

std::string encode_escapes(std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed: a byte such as 0xA5 would then be negative, and its shifted
        // value no valid index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                text += "\\\\";
                continue;
            case '\r':
                text += "\\r";
                continue;
            case '\n':
                text += "\\n";
                continue;
            case '\t':
                text += "\\t";
                continue;
            case kEscape:
                text += "\\e";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte >= 0x7F) {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace sorvanta
