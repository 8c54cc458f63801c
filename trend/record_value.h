// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace sorvanta {

// How an instrument writes the fraction of a number: 12.345 or 12,345.
enum class DecimalSeparator { kPoint, kComma };

// Which number of a line is its value, and how its fraction is written.
struct ValueOptions {
    int position = 1;  // 1 for the first number of the line; below 1 counts as 1
    DecimalSeparator separator = DecimalSeparator::kPoint;

    friend bool operator==(const ValueOptions&, const ValueOptions&) = default;
};

// A value read from an instrument's line, and the word after it, which names its unit.
struct Reading {
    double value = 0;
    std::string_view unit;  // a view into the line; empty when no word follows the number

    friend bool operator==(const Reading&, const Reading&) = default;
};

// The number at options.position in the instrument's line (the record without its stamp): an
// optional sign, which spaces may part from the digits ("-   1.5" is -1.5), digits, a fraction
// after the separator, and an exponent ("2.5e-3"). The separator belongs to the number only
// when a digit follows it: with the comma, "ST,+0012,345 g" is 12.345 and the comma after
// "ST" parts two fields; the point then parts numbers ("1.5" is 1 and 5). With the point a
// number may start at it (".5"); with the comma it may not, as a comma before digits is far
// more often a field's end than a fraction. The unit is the word right after the number, past
// any spaces, up to a space, a comma, a semicolon or a control character; a word that starts
// like a number is none. Empty when the line has fewer numbers, or when the chosen one is too
// large or too small for a double (infinity and NaN are never values).
[[nodiscard]] std::optional<Reading> read_value(std::string_view line, const ValueOptions& options);

}  // namespace sorvanta
