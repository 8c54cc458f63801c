// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/reliability/line_model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace sorvanta::test {

namespace {
// Predicts the records a run must leave for the bytes delivered, reads back what the data files
// really hold, and words the first mismatch between the two. The prediction works from raw bytes
// and the reading from file text, so a test compares two independent results. Numbered lines and
// numbered records share one formatter, so what a test sends and what it expects cannot drift
// apart. No state is kept between calls.
constexpr char kCr = '\r';
constexpr unsigned char kHighestDroppedCode = 15;
constexpr int kSyncLineEnds = 3;
constexpr std::string_view kHeaderStart = " Recive Data ,";

// Text of 61 bytes comes out as its first 60 followed by "... (61 bytes)", all inside the quotes.
std::string shorten(std::string_view text) {
    constexpr std::size_t kMost = 60;
    std::string out(text.substr(0, kMost));
    if (text.size() > kMost) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return "\"" + out + "\"";
}
}  // namespace

std::vector<std::string> expected_records(std::string_view delivered) {
    std::vector<std::string> expected;
    std::size_t at = 0;
    // Fewer than three CRs means synchronisation never finished, so there are no records. After
    // "s3\r\n" the position is on the LF, which the filter below drops, so the next record starts
    // clean.
    for (int ends = 0; ends < kSyncLineEnds; ++ends) {
        const std::size_t cr = delivered.find(kCr, at);
        if (cr == std::string_view::npos) {
            return expected;
        }
        at = cr + 1;
    }
    std::string kept;
    for (; at < delivered.size(); ++at) {
        // Unsigned, because bytes from 128 up could be negative as plain char and would then count
        // as dropped codes.
        const auto byte = static_cast<unsigned char>(delivered[at]);
        if (delivered[at] != kCr) {
            if (byte > kHighestDroppedCode || byte == '\t') {
                kept += delivered[at];
            }
            continue;
        }
        // Two CRs with nothing kept between them give an empty record, not a skipped one.
        expected.push_back(kept);
        kept.clear();
    }
    return expected;
}

// Stops at the first fault and returns the records before it. `problem` is written only on a
// fault, so the caller passes it in empty.
std::vector<std::string> records_of(std::string_view text, std::string& problem) {
    std::vector<std::string> records;
    std::size_t at = 0;
    bool header = true;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos) {
            problem = "the last line, " + shorten(text.substr(at)) + ", has no CR LF";
            return records;
        }
        const std::string_view line = text.substr(at, end - at);
        at = end + 2;
        // A record never holds a CR or an LF: both are codes the records drop.
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            problem = "a stray CR or LF in " + shorten(line);
            return records;
        }
        // True for a first line that is no header and for a later line that is one.
        if (header != line.starts_with(kHeaderStart)) {
            problem =
                header ? "no header, but " + shorten(line) : "a second header " + shorten(line);
            return records;
        }
        if (!header) {
            records.emplace_back(line);
        }
        header = false;
    }
    if (header) {
        problem = "an empty file";
    }
    return records;
}

FilesOnDisk files_on_disk(const std::string& dir) {
    FilesOnDisk disk;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        disk.names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no guaranteed order, and the records are joined in this one.
    std::sort(disk.names.begin(), disk.names.end());
    for (const std::string& name : disk.names) {
        std::string problem;
        const std::vector<std::string> records = records_of(read_file(dir + "/" + name), problem);
        disk.records.insert(disk.records.end(), records.begin(), records.end());
        // Only the first faulty file is reported, though records from later files are still added.
        if (!problem.empty() && disk.problem.empty()) {
            disk.problem = name + ": " + problem;
        }
    }
    return disk;
}

std::string numbered(std::string_view prefix, int n) {
    char digits[16];
    // Zero padding keeps text order equal to number order up to 999999; longer numbers are not
    // cut.
    std::snprintf(digits, sizeof digits, "%06d", n);
    return std::string(prefix) + digits;
}

std::string numbered_lines(std::string_view prefix, int first, int last) {
    std::string lines;
    for (int n = first; n <= last; ++n) {
        lines += numbered(prefix, n) + "\r\n";
    }
    return lines;
}

std::vector<std::string> numbered_records(std::string_view prefix, int first, int last) {
    std::vector<std::string> records;
    for (int n = first; n <= last; ++n) {
        records.push_back(numbered(prefix, n));
    }
    return records;
}

std::vector<std::string> after_first(std::vector<std::string> records) {
    records.insert(records.begin(), "FIRST");
    return records;
}

std::string first_difference(const std::vector<std::string>& expected,
                             const std::vector<std::string>& actual) {
    // The shared length is compared first, so a missing record in the middle is reported where the
    // lists part, not just as a differing count.
    const std::size_t common = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (expected[i] != actual[i]) {
            return "record " + std::to_string(i) + ": expected " + shorten(expected[i]) +
                   ", the files hold " + shorten(actual[i]);
        }
    }
    if (expected.size() != actual.size()) {
        return "expected " + std::to_string(expected.size()) + " records, the files hold " +
               std::to_string(actual.size());
    }
    return {};
}

}  // namespace sorvanta::test
