// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace sorvanta::ini {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Without the white space at both ends (as QSettings trimmed names).
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view without_leading_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint16_t> hex_number(std::string_view digits) {
    std::uint16_t value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

// A character code (one UTF-16 unit, as QSettings had it) in UTF-8; half a surrogate pair is
// '?', as Qt writes it.
void append_utf8(std::string& to, std::uint16_t code) {
    if (code < 0x80) {
        to += static_cast<char>(code);
    } else if (code < 0x800) {
        to += static_cast<char>(0xC0 | (code >> 6));
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code >= 0xD800 && code <= 0xDFFF) {
        to += '?';
    } else {
        to += static_cast<char>(0xE0 | (code >> 12));
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A group or key name as QSettings wrote it, read back: "%XX" and "%UXXXX" are the character
// of that code, a backslash is '/'; a '%' without its digits is itself.
std::string unescaped_name(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const char c = name[i];
        if (c == '\\') {
            result += '/';
            ++i;
            continue;
        }
        if (c != '%' || i + 1 == name.size()) {
            result += c;
            ++i;
            continue;
        }
        const bool wide = name[i + 1] == 'U';
        const std::size_t first = i + (wide ? 2 : 1);
        const std::size_t count = wide ? 4 : 2;
        const std::optional<std::uint16_t> code =
            first + count > name.size() ? std::nullopt : hex_number(name.substr(first, count));
        if (!code) {
            result += '%';
            ++i;
            continue;
        }
        append_utf8(result, *code);
        i = first + count;
    }
    return result;
}

// Where a line's meaning ends and where its key ends, as QSettings read a line: a ';' outside
// double quotes ends it, the first '=' outside them ends the key, and a backslash takes the
// character after it out of both.
struct LineShape {
    std::size_t end;     // of what the line means
    std::size_t equals;  // npos: no '='
};

LineShape shape_of(std::string_view text) {
    LineShape shape{text.size(), std::string_view::npos};
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '=' && shape.equals == std::string_view::npos) {
            shape.equals = i;
        } else if (c == ';') {
            shape.end = i;
            break;
        }
    }
    return shape;
}

// The group a "[...]" line opens, named as QSettings named its keys ("name/"; "" for the
// general group).
std::string group_prefix(std::string_view name) {
    if (equal_ignoring_case(name, "general")) {
        return {};
    }
    if (equal_ignoring_case(name, "%general")) {
        return std::string(name.substr(1)) + '/';
    }
    return unescaped_name(name) + '/';
}

}  // namespace

File::Line File::parse_line(std::string_view text, std::string_view line_end,
                            const std::string& prefix, bool& well_formed) {
    Line line;
    line.bytes.reserve(text.size() + line_end.size());
    line.bytes.append(text).append(line_end);
    line.prefix = prefix;
    const std::string_view content = without_leading_blanks(text);
    if (content.empty()) {
        line.kind = Line::Kind::kBlank;
        return line;
    }
    if (content.front() == ';') {
        line.kind = Line::Kind::kComment;
        return line;
    }
    const LineShape shape = shape_of(content);
    if (content.front() == '[') {
        const std::string_view meant = content.substr(0, shape.end);
        std::size_t close = meant.find(']');
        if (close == std::string_view::npos) {
            well_formed = false;
            close = meant.size();
        }
        line.kind = Line::Kind::kGroup;
        line.prefix = group_prefix(trimmed(meant.substr(1, close - 1)));
        return line;
    }
    if (shape.equals == std::string_view::npos) {
        line.kind = Line::Kind::kOther;
        return line;
    }
    line.kind = Line::Kind::kEntry;
    line.key_written = trimmed(content.substr(0, shape.equals));
    line.key = unescaped_name(line.key_written);
    line.value = content.substr(shape.equals + 1);
    return line;
}

File File::parse(std::string_view bytes) {
    File file;
    if (bytes.starts_with(kByteOrderMark)) {
        file.byte_order_mark_ = kByteOrderMark;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    std::string prefix;  // the general group's
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
        std::size_t line_end = 0;
        if (end < bytes.size()) {
            line_end = bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        }
        Line line = parse_line(bytes.substr(0, end), bytes.substr(end, line_end), prefix,
                               file.well_formed_);
        prefix = line.prefix;
        file.lines_.push_back(std::move(line));
        bytes.remove_prefix(end + line_end);
    }
    return file;
}

std::map<std::string, std::string, std::less<>> File::values(std::string_view group) const {
    const std::string prefix = std::string(group) + '/';
    std::map<std::string, std::string, std::less<>> found;
    for (const Line& line : lines_) {
        if (line.kind == Line::Kind::kEntry && line.prefix == prefix &&
            line.key.find('/') == std::string::npos) {
            found[line.key] = line.value;
        }
    }
    return found;
}

void File::set_group(std::string_view group, const Entries& entries) {
    const std::string prefix = std::string(group) + '/';
    const auto in_group = [&](const Line& line) { return line.prefix == prefix; };

    // Every key of the group, in the order of their names, with the line it gets.
    std::map<std::string, std::string, std::less<>> keys;
    for (const Line& line : lines_) {
        if (line.kind == Line::Kind::kEntry && in_group(line)) {
            std::string& text = keys[line.key];
            text.assign(without_leading_blanks(line.key_written))
                .append("=")
                .append(without_leading_blanks(line.value));
        }
    }
    const bool had_entries = !keys.empty();
    for (const auto& [key, value] : entries) {
        std::string& text = keys[key];
        text.assign(key).append("=").append(value);
    }
    std::string block = "[" + std::string(group) + "]\n";
    for (const auto& [key, text] : keys) {
        block.append(text).append("\n");
    }

    // Where the block goes: where the group first stands, or else before the first group whose
    // name comes after its name, as QSettings ordered its groups; at the end when none does.
    std::size_t at = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind != Line::Kind::kGroup) {
            continue;
        }
        if (in_group(line)
                ? had_entries
                : !had_entries && !line.prefix.empty() &&
                      std::string_view(line.prefix).substr(0, line.prefix.size() - 1) > group) {
            at = i;
            break;
        }
    }

    std::string text = byte_order_mark_;
    bool only_blank = true;    // nothing but blank lines so far
    bool last_blank = false;   // the last line is blank
    bool after_block = false;  // the next line is set apart from the block
    const auto place_block = [&] {
        if (only_blank) {
            text = byte_order_mark_;
        } else {
            if (!text.ends_with('\n') && !text.ends_with('\r')) {
                text += '\n';  // the file's last line had no line end
            }
            if (!last_blank) {
                text += '\n';
            }
        }
        text += block;
        only_blank = false;
        after_block = true;
    };
    std::size_t kept_end = text.size();  // after the last line kept that is not blank
    bool dropped_last = false;           // lines of the group went after that line
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (i == at) {
            place_block();
            kept_end = text.size();
            dropped_last = false;
        }
        if (in_group(line)) {
            dropped_last = true;
            continue;
        }
        const bool blank = line.kind == Line::Kind::kBlank;
        if (after_block && !blank) {
            text += '\n';
        }
        after_block = false;
        only_blank = only_blank && blank;
        last_blank = blank;
        text += line.bytes;
        if (!blank) {
            kept_end = text.size();
            dropped_last = false;
        }
    }
    if (dropped_last) {
        text.resize(kept_end);  // the blank lines that set the group's last lines apart
        last_blank = false;
    }
    if (at == lines_.size()) {
        place_block();
    } else if (!text.ends_with('\n') && !text.ends_with('\r')) {
        text += '\n';  // a file written ends with a line end
    }
    *this = parse(text);
}

std::string File::bytes() const {
    std::string text = byte_order_mark_;
    for (const Line& line : lines_) {
        text += line.bytes;
    }
    return text;
}

}  // namespace sorvanta::ini
