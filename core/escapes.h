// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes for an instrument written as text: a request such as SI\r\n, or ESC P as \eP. Plain
// value functions, so every place that takes such a text from a user reads it the same way.
namespace sorvanta {

// The bytes a text with escapes stands for: \r CR, \n LF, \t tab, \e ESC, \xHH the byte of the
// two hexadecimal digits HH (either case), \\ a backslash; every other byte stands for itself.
// Nothing for a backslash before anything else (\q, \x4, \xG0, a backslash at the end): such a
// text is no request, and guessing what was meant would send the instrument something else.
[[nodiscard]] std::optional<std::string> decode_escapes(std::string_view text);

// The text with escapes that decode_escapes turns back into `bytes`: a backslash as \\, CR, LF,
// tab and ESC as \r, \n, \t and \e, every other byte below 32 and from 127 up as \xHH (capital
// digits), printable ASCII as it is. It holds no control character, so it fits on one line of a
// text box or a settings file.
[[nodiscard]] std::string encode_escapes(std::string_view bytes);

}  // namespace sorvanta
