// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/record_value.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

namespace sorvanta {

namespace {

// Where a number's text lies in the line: its magnitude at [begin, end), its sign before it.
struct NumberText {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool negative = false;
};

bool is_digit(std::string_view text, std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

std::size_t skip_digits(std::string_view text, std::size_t at) {
    while (is_digit(text, at)) {
        ++at;
    }
    return at;
}

char separator_char(DecimalSeparator separator) {
    return separator == DecimalSeparator::kComma ? ',' : '.';
}

// Whether a number's magnitude starts at `at`: a digit, or with the point a point and a digit.
bool starts_magnitude(std::string_view text, std::size_t at, DecimalSeparator separator) {
    return is_digit(text, at) || (separator == DecimalSeparator::kPoint && at < text.size() &&
                                  text[at] == '.' && is_digit(text, at + 1));
}

// The end of the magnitude that starts at `at`: digits, a fraction, an exponent.
std::size_t magnitude_end(std::string_view text, std::size_t at, DecimalSeparator separator) {
    std::size_t end = skip_digits(text, at);
    if (end < text.size() && text[end] == separator_char(separator) && is_digit(text, end + 1)) {
        end = skip_digits(text, end + 1);
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (is_digit(text, exponent)) {
            end = skip_digits(text, exponent);
        }
    }
    return end;
}

// The first number that starts at or after `from`.
std::optional<NumberText> find_number(std::string_view text, std::size_t from,
                                      DecimalSeparator separator) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '+' || text[at] == '-') {
            std::size_t digits = at + 1;
            while (digits < text.size() && text[digits] == ' ') {
                ++digits;
            }
            if (starts_magnitude(text, digits, separator)) {
                return NumberText{digits, magnitude_end(text, digits, separator), text[at] == '-'};
            }
        } else if (starts_magnitude(text, at, separator)) {
            return NumberText{at, magnitude_end(text, at, separator), false};
        }
    }
    return std::nullopt;
}

// The magnitude as a double; empty when it lies beyond a double's range either way.
std::optional<double> magnitude_value(std::string_view text, DecimalSeparator separator) {
    double value = 0;
    std::from_chars_result result{};
    if (separator == DecimalSeparator::kPoint) {
        result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            return std::nullopt;
        }
        return value;
    }
    // from_chars knows only the point. A number of an instrument fits the buffer; a longer one
    // (a line of digits) takes a string once.
    char buffer[64];
    std::string longer;
    char* copy = buffer;
    if (text.size() > sizeof buffer) {
        longer.resize(text.size());
        copy = longer.data();
    }
    std::replace_copy(text.begin(), text.end(), copy, ',', '.');
    result = std::from_chars(copy, copy + text.size(), value);
    if (result.ec != std::errc() || result.ptr != copy + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool ends_unit(unsigned char c) {
    return c == ' ' || c == ',' || c == ';' || c < 0x20 || c == 0x7F;
}

std::string_view unit_after(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    if (at >= text.size() || ends_unit(static_cast<unsigned char>(text[at])) ||
        is_digit(text, at) || text[at] == '+' || text[at] == '-' || text[at] == '.') {
        return {};
    }
    std::size_t end = at;
    while (end < text.size() && !ends_unit(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return text.substr(at, end - at);
}

}  // namespace

std::optional<Reading> read_value(std::string_view line, const ValueOptions& options) {
    const int wanted = std::max(options.position, 1);
    std::size_t from = 0;
    for (int found = 1;; ++found) {
        const std::optional<NumberText> number = find_number(line, from, options.separator);
        if (!number) {
            return std::nullopt;
        }
        if (found < wanted) {
            from = number->end;
            continue;
        }
        const std::optional<double> magnitude = magnitude_value(
            line.substr(number->begin, number->end - number->begin), options.separator);
        if (!magnitude) {
            return std::nullopt;
        }
        return Reading{number->negative ? -*magnitude : *magnitude, unit_after(line, number->end)};
    }
}

}  // namespace sorvanta
