// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvanta {

// Room a text buffer keeps between uses. A buffer that took more for a long record (a line of
// up to a mebibyte) gives it back once its text is short again, so one long line does not hold
// its memory for the rest of the run.
inline constexpr std::size_t kKeptTextRoom = std::size_t{64} << 10;  // 64 KiB

// to = from, giving back the room of a long text that from does not need.
inline void assign_text(std::string& to, std::string_view from) {
    if (to.capacity() > kKeptTextRoom && from.size() < to.capacity() / 2) {
        std::string(from).swap(to);
    } else {
        to.assign(from);
    }
}

// Empties text, giving back the room of a long one.
inline void clear_text(std::string& text) {
    if (text.capacity() > kKeptTextRoom) {
        std::string().swap(text);
    } else {
        text.clear();
    }
}

}  // namespace sorvanta
