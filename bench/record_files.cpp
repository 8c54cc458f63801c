// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

namespace sorvanta::bench {

namespace {

namespace fs = std::filesystem;

// Matched byte for byte, leading space and spelling included: a header that differs would be taken
// for a record.
constexpr std::string_view kHeaderStart = " Recive Data ,";
constexpr std::size_t kStampBytes = 24;  // "yyyy/mm/dd,hh:mm:ss.mmm,"

// A directory that cannot be opened gives an empty list through `ec`, not an exception. The sort
// matters because directory order is unspecified, while the checks below follow the records from
// one file into the next.
std::vector<std::string> data_files(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".txt") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// "yyyy/mm/dd,hh:mm:ss.mmm," read as local time; empty when the text is no such stamp.
std::optional<double> stamp_ms(std::string_view text) {
    static constexpr std::string_view kPattern = "dddd/dd/dd,dd:dd:dd.ddd,";
    if (text.size() < kStampBytes) {
        return std::nullopt;
    }
    // In the pattern 'd' stands for a digit and anything else for itself. The length test above
    // keeps `text[i]` in range, and `number` below can rely on finding digits.
    for (std::size_t i = 0; i < kStampBytes; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) {
            return std::nullopt;
        }
    }
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    std::tm local{};
    // tm counts years from 1900 and months from 0, so "2005/05" becomes 105 and 4.
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(5, 2) - 1;
    local.tm_mday = number(8, 2);
    local.tm_hour = number(11, 2);
    local.tm_min = number(14, 2);
    local.tm_sec = number(17, 2);
    // -1 lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    return static_cast<double>(seconds) * 1000.0 + number(20, 3);
}

}  // namespace

std::string numbered_line(std::uint64_t number) {
    char text[kLineBytes + 1];
    // 42 gives "L00000000000000042": 18 characters, which is kLineBytes without CR LF.
    std::snprintf(text, sizeof text, "L%017llu", static_cast<unsigned long long>(number));
    return std::string(text, kLineBytes - 2);
}

// The total only grows. Each file's offset and unfinished line are kept between calls, so a call
// reads just the new bytes.
std::uint64_t RecordCounter::count() {
    for (const std::string& path : data_files(dir_)) {
        File& file = files_[path];
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The file's state stays in the map, so the next call tries again from the same offset.
        if (fd < 0) {
            continue;
        }
        char chunk[1 << 16];
        // Ends at end of file or on an error. The offset has moved only by bytes really read, so
        // the next call resumes there.
        for (ssize_t n;
             (n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(file.offset))) > 0;) {
            file.offset += static_cast<std::uint64_t>(n);
            std::size_t at = 0;
            for (std::size_t end;
                 (end = std::string_view(chunk, static_cast<std::size_t>(n)).find('\n', at)) !=
                 std::string_view::npos;
                 at = end + 1) {
                file.partial.append(chunk + at, end - at);
                // Tested on the joined line, as a header may be split between two chunks or two
                // calls. Sync lines and empty lines count as records here.
                if (!file.partial.starts_with(kHeaderStart)) {
                    ++records_;
                }
                file.partial.clear();
            }
            // Kept until its line end arrives: "L000" now and the rest at the next poll make one
            // record.
            file.partial.append(chunk + at, static_cast<std::size_t>(n) - at);
        }
        ::close(fd);
    }
    return records_;
}

bool has_data_file(const std::string& dir) {
    return !data_files(dir).empty();
}

RecordCheck check_records(const std::string& dir, std::uint64_t expected, bool stamped) {
    RecordCheck check;
    // Keeps the first problem only; the loop below stops on it, so `in_order` stays at the last
    // good record.
    const auto wrong = [&](std::string what) {
        if (check.problem.empty()) {
            check.problem = std::move(what);
        }
    };
    for (const std::string& path : data_files(dir)) {
        std::ifstream in(path, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::size_t at = 0;
        while (at < all.size() && check.problem.empty()) {
            const std::size_t end = all.find("\r\n", at);
            if (end == std::string::npos) {
                wrong("a line without CR LF at the end of " + path);
                break;
            }
            std::string_view line(all.data() + at, end - at);
            at = end + 2;
            if (line.starts_with(kHeaderStart)) {
                continue;
            }
            // Taken before the stamp is removed, so the message shows the line as it is on disk.
            const std::string shown(line.substr(0, 80));
            if (stamped) {
                const auto stamp = stamp_ms(line);
                if (!stamp) {
                    wrong("a record without a millisecond stamp: \"" + shown + "\"");
                    break;
                }
                line.remove_prefix(kStampBytes);
                if (line != kSyncLine) {
                    check.stamp_ms.push_back(*stamp);
                }
            }
            // Sync lines are accepted only before the first numbered line. Comparing with just the
            // next number catches gaps, repeats and swaps alike: 1, 2, 4 stops with `in_order` 2
            // and reports record 3.
            if (line == kSyncLine && check.in_order == 0) {
                ++check.sync_records;
            } else if (line == numbered_line(check.in_order + 1)) {
                ++check.in_order;
            } else {
                wrong("record " + std::to_string(check.in_order + 1) + " reads \"" + shown + "\"");
            }
        }
    }
    if (check.problem.empty() && check.in_order != expected) {
        check.problem = "the files hold " + std::to_string(check.in_order) + " of " +
                        std::to_string(expected) + " lines";
    }
    // A wrong line may already have left its stamp, which is dropped here. Without stamps this
    // fills the vector with `in_order` zeros.
    check.stamp_ms.resize(check.in_order);
    return check;
}

NumberTally tally_numbers(const std::string& dir, std::uint64_t expected, bool stamped) {
    NumberTally tally;
    // Indexed by the line number itself; slot 0 stays unused.
    std::vector<std::uint32_t> seen(expected + 1, 0);
    bool synced = false;
    for (const std::string& path : data_files(dir)) {
        std::ifstream in(path, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t end = all.find("\r\n", at);
            if (end == std::string::npos) {
                // Ends this file only; the tally goes on with the next one.
                tally.problem = "a line without CR LF at the end of " + path;
                break;
            }
            std::string_view line(all.data() + at, end - at);
            at = end + 2;
            if (line.starts_with(kHeaderStart)) {
                continue;
            }
            // A record with a damaged stamp is kept whole, so the stamp's remains count in
            // `record_bytes`.
            if (stamped && stamp_ms(line)) {
                line.remove_prefix(kStampBytes);
            }
            // The first other record ends the sync phase for all later files too; a "sync" after
            // it is tallied under `other`.
            if (!synced && line == kSyncLine) {
                continue;
            }
            synced = true;
            ++tally.records;
            tally.record_bytes += line.size();
            std::uint64_t number = 0;
            // The length test comes first, so an empty line never reaches `line[0]`. Seventeen
            // digits always fit in 64 bits.
            const bool numbered = line.size() == kLineBytes - 2 && line[0] == 'L' &&
                                  std::all_of(line.begin() + 1, line.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
            if (numbered) {
                for (const char c : line.substr(1)) {
                    number = number * 10 + static_cast<std::uint64_t>(c - '0');
                }
            }
            // The range test also guards the index into `seen`.
            if (numbered && number >= 1 && number <= expected) {
                ++seen[number];
            } else {
                ++tally.other;
            }
        }
    }
    // Counts numbers, not copies: with 4 expected, records 1, 2, 2, 2 give 2 missing and 1
    // doubled.
    for (std::uint64_t n = 1; n <= expected; ++n) {
        tally.missing += seen[n] == 0 ? 1 : 0;
        tally.doubled += seen[n] > 1 ? 1 : 0;
    }
    return tally;
}

}  // namespace sorvanta::bench
