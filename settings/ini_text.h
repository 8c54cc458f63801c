// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// A text as a value of the settings file, both ways, as QSettings wrote a string into an INI
// file and read it back: the keys of settings_keys.h are written and read so, byte for byte as
// by the versions that used QSettings. The file's lines themselves are ini_file.h's.
namespace sorvanta::ini {

// The value for a text (UTF-8; what is no UTF-8 becomes U+FFFD, as it did in Qt's strings): a
// backslash and a double quote get a backslash before them; line breaks, tabs and the other
// control characters are written as \n, \r, \t, \a, \b, \f, \v, \0 or \x and their code in
// hexadecimal (a hexadecimal digit right after \0 or \x is so written too); a text that holds
// a NUL character is written as "@String(...)", and a leading '@' is doubled otherwise; the
// whole is put in double quotes when it holds ',', ';' or '=' or begins or ends with a space.
// It holds no line break.
[[nodiscard]] std::string quoted_text(std::string_view text);

// The text a value as written gives (everything after the '=' of its line):
// - a ';' outside double quotes ends it (a comment), and so does a backslash at the very end;
// - double quotes are taken off, and the spaces and tabs around what is not between them;
// - a backslash and a character are an escape: \a \b \f \n \r \t \v \" \? \' \\, \x and
//   hexadecimal digits, \ and octal digits give that character; any other character goes
//   with its backslash;
// - "@ByteArray(...)" and "@String(...)" give what is between the brackets; "@Invalid()", the
//   typed values of QSettings ("@Variant(...)", "@DateTime(...)" and "@Rect(...)", "@Size(...)",
//   "@Point(...)" with their numbers) give the empty text; a leading "@@" is one '@';
// - a comma outside double quotes split the value into a list for QSettings: such a value is
//   its text exactly as written when that is plain (no double quote, backslash or ';') and
//   splits into the same parts, and otherwise the parts joined by ", ". A list holding a part
//   that begins with a single '@' gives the empty text.
[[nodiscard]] std::string unquoted_text(std::string_view written);

}  // namespace sorvanta::ini
