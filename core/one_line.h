// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sorvanta {

// The text with each line break (CR LF, CR or LF) made a space. The file comment ends the
// header line of every new file: a line break in it would split the header.
[[nodiscard]] inline std::string one_line(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;  // CR LF is one line break
            }
        } else {
            line += text[i];
        }
    }
    return line;
}

}  // namespace sorvanta
