// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An INI file read and written line by line with every byte kept: the settings file as earlier
// versions wrote it through QSettings and as a lab writes it by hand. Plain C++, no Qt.
//
// A line ends at LF, CR LF or CR. "[name]" opens a group; the lines before the first group and
// those in "[General]" (any case) are the general group, as QSettings had it, and "[%General]"
// is a group named "General". "key=value" is an entry of the group it is in: the first '=' that
// is not between double quotes and comes before any ';' outside them ends its key. A line whose
// first character (after spaces and tabs) is ';' is a comment. Blank lines and lines without an
// '=' mean nothing and are kept. A group line without its ']' makes the file no INI file, as it
// did for QSettings. Group and key names are read as QSettings wrote them: "%XX" and "%UXXXX"
// stand for the character of that hexadecimal code, a backslash for '/'; a key that holds a
// '/' ("sub/key") belongs to a group within the group, not to the group itself.
//
// What a value means is not this file's business: a value is the text after its '=' exactly as
// written, commas, quotes, backslashes and semicolons included (ini_text.h reads it as QSettings
// did).
namespace sorvanta::ini {

class File {
  public:
    // Each key and its value, as set_group() takes them.
    using Entries = std::vector<std::pair<std::string, std::string>>;

    // The file's bytes; a UTF-8 byte order mark before them is kept and otherwise passed over.
    [[nodiscard]] static File parse(std::string_view bytes);

    // False when a line opens a group without closing its name with ']'.
    [[nodiscard]] bool well_formed() const { return well_formed_; }

    // The entries of the group named `group` (never the general group), each key with its value
    // exactly as written: every byte after the '=' to the end of the line (without the line
    // end), the last line of a key winning when it has several. Keys of groups within it are
    // left out.
    [[nodiscard]] std::map<std::string, std::string, std::less<>> values(
        std::string_view group) const;

    // Gives the group named `group` these entries, as QSettings wrote a group: its keys in the
    // order of their names, one "key=value" line each. A key of the group that is not among
    // `entries` keeps its name and its value as written (without the spaces before either; the
    // last line of the key, when it has several). The group's comments, blank lines and lines
    // without '=' go, and so does every later line that opens the group again. The group stays
    // where it first stands; a group the file lacks (or one without entries) goes before the
    // first group whose name comes after its own, or at the end. Groups are set apart by one
    // blank line. Every other line stays as it is. `group` and the keys are plain names
    // (letters, digits, '_', '-', '.'); values hold no line end.
    void set_group(std::string_view group, const Entries& entries);

    // The file's bytes: exactly those parsed, until set_group() changes them.
    [[nodiscard]] std::string bytes() const;

  private:
    struct Line {
        enum class Kind { kBlank, kComment, kGroup, kEntry, kOther };
        Kind kind = Kind::kOther;
        std::string bytes;        // the line as written, its line end included
        std::string prefix;       // the group it opens or is in, as QSettings named its keys:
                                  // "name/", or "" for the general group
        std::string key;          // kEntry: the key's name, escapes undone
        std::string key_written;  // kEntry: the key as written, without the spaces around it
        std::string value;        // kEntry: everything after the '=', as written
    };

    [[nodiscard]] static Line parse_line(std::string_view text, std::string_view line_end,
                                         const std::string& prefix, bool& well_formed);

    std::string byte_order_mark_;
    std::vector<Line> lines_;
    bool well_formed_ = true;
};

}  // namespace sorvanta::ini
