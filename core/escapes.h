// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvanta {

// The bytes a typed text stands for, its escapes read: \r carriage return, \n line feed, \t tab,
// \e escape, \xHH the byte of two hexadecimal digits, \\ a backslash; every other character as
// it is. Nothing for a backslash that begins none of these (one at the end included), so a
// mistyped escape is never sent as something else.
[[nodiscard]] std::optional<std::string> decode_escapes(std::string_view text);

}  // namespace sorvanta
