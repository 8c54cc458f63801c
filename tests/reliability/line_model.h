// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanta::test {

// What the data files must hold for the bytes a line delivered after the port was opened (and
// its waiting input discarded), with stamping off: nothing up to and including the third CR;
// then one record per CR-ended line, holding the line's tabs and bytes above 15 in order. An
// unfinished last line is no record.
[[nodiscard]] std::vector<std::string> expected_records(std::string_view delivered);

// What the data files in `dir` hold, the files taken in name order.
struct FilesOnDisk {
    std::vector<std::string> names;
    std::vector<std::string> records;  // every line but each file's header
    // Empty when every file starts with exactly one header line and every line, the last
    // included, ends with CR LF; otherwise what is wrong, for the failure message.
    std::string problem;
};
[[nodiscard]] FilesOnDisk files_on_disk(const std::string& dir);

// The records of one file's text (lines after the header), with the same checks.
[[nodiscard]] std::vector<std::string> records_of(std::string_view text, std::string& problem);

// "L000042": numbered lines whose order a test can check at a glance.
[[nodiscard]] std::string numbered(std::string_view prefix, int n);
// Lines first..last of `prefix`, each ended by CR LF.
[[nodiscard]] std::string numbered_lines(std::string_view prefix, int first, int last);
// The same lines without their line ends.
[[nodiscard]] std::vector<std::string> numbered_records(std::string_view prefix, int first,
                                                        int last);

// The records of a run whose first line after the synchronisation was FIRST: that record,
// then these.
[[nodiscard]] std::vector<std::string> after_first(std::vector<std::string> records);

// Where two record lists first differ, for failure messages that do not print megabytes.
[[nodiscard]] std::string first_difference(const std::vector<std::string>& expected,
                                           const std::vector<std::string>& actual);

}  // namespace sorvanta::test
