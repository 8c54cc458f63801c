// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvanta::bench {

// The instrument's lines: "L" and a 17-digit number, 20 bytes with CR LF, as many a line as
// wire rates are usually quoted for. Lines to synchronise on read "sync".
inline constexpr std::size_t kLineBytes = 20;                   // CR LF included
[[nodiscard]] std::string numbered_line(std::uint64_t number);  // without CR LF
inline constexpr const char* kSyncLine = "sync";

// Counts the records the data files (*.txt) of a directory hold, reading only what was added
// since the last count: cheap enough to poll every few milliseconds during a burst. Header
// lines are not records, so a new day's file does not count one too many.
class RecordCounter {
  public:
    explicit RecordCounter(std::string dir) : dir_(std::move(dir)) {}
    [[nodiscard]] std::uint64_t count();

  private:
    struct File {
        std::uint64_t offset = 0;
        std::string partial;  // a line not yet ended
    };
    std::string dir_;
    std::map<std::string, File> files_;
    std::uint64_t records_ = 0;
};

// Whether any data file is there yet.
[[nodiscard]] bool has_data_file(const std::string& dir);

// Every data file read back, in name order (day files sort by date): headers, then "sync"
// records, then the numbered lines 1, 2, 3 ... once each and in order, each behind a stamp
// "yyyy/mm/dd,hh:mm:ss.mmm," when `stamped`.
struct RecordCheck {
    std::uint64_t sync_records = 0;
    std::uint64_t in_order = 0;  // numbered records in order before the first wrong or missing
    std::string problem;         // empty when all `expected` are there and nothing else
    // Stamps of the numbered records as milliseconds since the epoch, [0] for line 1.
    std::vector<double> stamp_ms;
};
[[nodiscard]] RecordCheck check_records(const std::string& dir, std::uint64_t expected,
                                        bool stamped);

// For runs where lines may be lost or cut at the line (no flow control): how many times each
// numbered line 1..expected appears whole among the records, after the sync records; lines
// that are neither a sync line nor a whole numbered line are counted apart. Also the bytes of
// every record after the sync records (stamps left out), for lines that are no numbered lines.
struct NumberTally {
    std::uint64_t records = 0;  // after the sync records
    std::uint64_t missing = 0;  // numbered lines that are not there
    std::uint64_t doubled = 0;  // numbered lines that are there more than once
    std::uint64_t other = 0;    // records that are no numbered line
    std::uint64_t record_bytes = 0;
    std::string problem;  // a file that is not lines ended by CR LF
};
[[nodiscard]] NumberTally tally_numbers(const std::string& dir, std::uint64_t expected,
                                        bool stamped);

}  // namespace sorvanta::bench
