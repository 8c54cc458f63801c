// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sorvanta {

// Appends value in decimal, zero-padded to at least `width` digits ("%0*u" without the cost
// of a format string: the record path formats a stamp and a file name for every record).
inline void append_digits(std::string& out, unsigned value, int width) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = width - count; pad > 0; --pad) {
        out += '0';
    }
    while (count > 0) {
        out += digits[--count];
    }
}

}  // namespace sorvanta
