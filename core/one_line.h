// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/utf8.h"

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

// The most bytes of a file comment: it goes into the header line of every new data file.
inline constexpr std::size_t kMostCommentBytes = 1024;

// The comment as it is kept: on one line, and no longer than kMostCommentBytes, cut at the end of
// a character.
[[nodiscard]] inline std::string file_comment(std::string_view text) {
    std::string line = one_line(text);
    line.resize(utf8_prefix(line, kMostCommentBytes).size());
    return line;
}

}  // namespace sorvanta
