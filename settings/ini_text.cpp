// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cstdint>
#include <optional>

// Qt's strings are used for what QSettings left to them: UTF-8 turned into characters (a byte
// that is no UTF-8 becomes U+FFFD, a UTF-16 unit that is half a pair '?' on the way back), and
// the trimming and splitting the versions before compared a value's parts with.
namespace sorvanta::ini {

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

bool is_octal_digit(char c) {
    return c >= '0' && c <= '7';
}

void append_hex(std::string& to, unsigned char c) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    to += "\\x";
    if (c >= 16) {
        to += kDigits[c / 16];
    }
    to += kDigits[c % 16];
}

// The character of a one-letter escape ("\t"), if it is one.
std::optional<char> escaped_letter(char c) {
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case '"':
        case '?':
        case '\'':
        case '\\':
            return c;
        default:
            return std::nullopt;
    }
}

// What the value means: up to the first ';' outside double quotes (a backslash takes the
// character after it along).
std::string_view meant(std::string_view written) {
    bool quoted = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            return written.substr(0, i);
        }
    }
    return written;
}

// A value read as QSettings read it: one text, or a list of parts when an unquoted comma
// split it.
struct Read {
    bool list = false;
    QString text;  // the one text, or the last part
    QStringList parts;
};

Read read_value(std::string_view value) {
    Read read;
    QString& text = read.text;
    QStringDecoder utf8(QStringDecoder::Utf8);  // a character cut by an escape goes on after it
    const std::size_t n = value.size();
    std::size_t i = 0;
    bool in_quotes = false;
    bool quoted = false;   // the text (or part) read so far had double quotes
    qsizetype keep = 0;    // spaces and tabs before this length are not taken off
    bool trim_end = true;  // false: the value ended in an escape
    const auto skip_blanks = [&] {
        while (i < n && (value[i] == ' ' || value[i] == '\t')) {
            ++i;
        }
        keep = text.size();
    };
    const auto chop_blanks = [&] {
        while (text.size() > keep && (text.back() == u' ' || text.back() == u'\t')) {
            text.chop(1);
        }
    };
    const auto add = [&](char16_t code) {
        text += QChar(code);
        keep = text.size();
    };

    skip_blanks();
    while (i < n) {
        const char c = value[i];
        if (c == '\\') {
            if (++i == n) {
                trim_end = false;
                break;
            }
            const char e = value[i++];
            if (const auto letter = escaped_letter(e)) {
                add(static_cast<char16_t>(*letter));
            } else if (e == 'x' && i == n) {
                trim_end = false;
                break;
            } else if ((e == 'x' && is_hex_digit(value[i])) || is_octal_digit(e)) {
                const bool hex = e == 'x';
                std::uint16_t code = hex ? 0 : static_cast<std::uint16_t>(e - '0');
                while (i < n && (hex ? is_hex_digit(value[i]) : is_octal_digit(value[i]))) {
                    code = static_cast<std::uint16_t>(hex ? code * 16 + hex_value(value[i])
                                                          : code * 8 + (value[i] - '0'));
                    ++i;
                }
                add(code);
                if (i == n) {
                    trim_end = false;
                }
            } else {
                keep = text.size();  // "\x" without digits, or no escape: nothing
            }
        } else if (c == '"') {
            ++i;
            quoted = true;
            in_quotes = !in_quotes;
            if (!in_quotes) {
                skip_blanks();
            }
        } else if (c == ',' && !in_quotes) {
            if (!quoted) {
                chop_blanks();
            }
            if (!read.list) {
                read.list = true;
                read.parts.clear();
            }
            read.parts.append(text);
            text.clear();
            quoted = false;
            ++i;
            skip_blanks();
        } else {
            std::size_t j = i + 1;
            while (j < n && value[j] != '\\' && value[j] != '"' && value[j] != ',') {
                ++j;
            }
            const QString chunk =
                utf8(QByteArrayView(value.data() + i, static_cast<qsizetype>(j - i)));
            text += chunk;
            i = j;
        }
    }
    if (trim_end && !quoted) {
        chop_blanks();
    }
    if (read.list) {
        read.parts.append(text);
    }
    return read;
}

// The number of arguments QSettings found in "@Rect(1 2 3 4)": one for each space and each
// ')' after the bracket that opens them.
qsizetype argument_count(const QString& text, qsizetype open) {
    qsizetype count = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u' ' || text[i] == u')') {
            ++count;
        }
    }
    return count;
}

// A text as QSettings took it for a value, made a string again: its typed values ("@...").
QString as_string(const QString& text) {
    if (text.startsWith(u'@')) {
        if (text.endsWith(u')')) {
            if (text.startsWith(u"@ByteArray(")) {
                return QString::fromUtf8(text.sliced(11).chopped(1).toLatin1());
            }
            if (text.startsWith(u"@String(")) {
                return text.sliced(8).chopped(1);
            }
            if (text.startsWith(u"@Variant(") || text.startsWith(u"@DateTime(")) {
                return {};
            }
            if (text.startsWith(u"@Rect(")) {
                if (argument_count(text, 5) == 4) {
                    return {};
                }
            } else if (text.startsWith(u"@Size(")) {
                if (argument_count(text, 5) == 2) {
                    return {};
                }
            } else if (text.startsWith(u"@Point(")) {
                if (argument_count(text, 6) == 2) {
                    return {};
                }
            } else if (text == u"@Invalid()") {
                return {};
            }
        }
        if (text.startsWith(u"@@")) {
            return text.sliced(1);
        }
    }
    return text;
}

std::string bytes_of(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string_view without_blanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A list's text: as written when it is plain and splits into those very parts, otherwise the
// parts joined back.
std::string list_text(QStringList parts, std::string_view written) {
    for (QString& part : parts) {
        if (part.startsWith(u'@')) {
            if (part.size() < 2 || part[1] != u'@') {
                return {};
            }
            part.remove(0, 1);
        }
    }
    const std::string_view plain = without_blanks(written);
    if (plain.find_first_of("\"\\;") == std::string_view::npos) {
        QStringList split =
            QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size())).split(u',');
        for (QString& part : split) {
            part = part.trimmed();
        }
        if (split == parts) {
            return std::string(plain);
        }
    }
    return bytes_of(parts.join(QStringLiteral(", ")));
}

}  // namespace

std::string quoted_text(std::string_view text) {
    QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (string.contains(QChar::Null)) {
        string = QStringLiteral("@String(") + string + u')';
    } else if (string.startsWith(u'@')) {
        string.prepend(u'@');
    }
    const QByteArray utf8 = string.toUtf8();
    std::string value;
    value.reserve(static_cast<std::size_t>(utf8.size()) + 2);
    bool needs_quotes = false;
    bool escape_hex_digit = false;  // after \0 and \x, a hexadecimal digit is escaped too
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') {
            needs_quotes = true;
        }
        if (escape_hex_digit && is_hex_digit(c)) {
            append_hex(value, byte);
            continue;
        }
        escape_hex_digit = false;
        switch (c) {
            case '\0':
                value += "\\0";
                escape_hex_digit = true;
                break;
            case '\a':
                value += "\\a";
                break;
            case '\b':
                value += "\\b";
                break;
            case '\f':
                value += "\\f";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\r':
                value += "\\r";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\v':
                value += "\\v";
                break;
            case '"':
            case '\\':
                value += '\\';
                value += c;
                break;
            default:
                if (byte <= 0x1F) {
                    append_hex(value, byte);
                    escape_hex_digit = true;
                } else {
                    value += c;
                }
        }
    }
    if (needs_quotes || value.starts_with(' ') || value.ends_with(' ')) {
        value = '"' + value + '"';
    }
    return value;
}

std::string unquoted_text(std::string_view written) {
    const Read read = read_value(meant(written));
    if (read.list) {
        return list_text(read.parts, written);
    }
    return bytes_of(as_string(read.text));
}

}  // namespace sorvanta::ini
