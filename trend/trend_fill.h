// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "trend/record_value.h"
#include "trend/trend_history.h"
#include "trend/trend_time.h"

namespace sorvanta {

// Which data files to read, and how their records give values.
struct FillRequest {
    std::string directory;
    CalendarDay day;
    ValueOptions values;
};

// What the worker is told and asked while it reads.
struct FillHooks {
    // Bytes read so far of all the files, and their size when the reading began; after every
    // block and once at the end.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Asked before each block: true to stop after the block being read (a cancel from another
    // thread, QPromise::isCanceled). Optional.
    std::function<bool()> cancelled = nullptr;
};

// What the files held.
struct FillResult {
    std::uint64_t values = 0;         // records that went into the history
    std::uint64_t without_value = 0;  // stamped records without a number at the position
    std::uint64_t unstamped = 0;      // lines without a stamp, an unstamped file's records
    std::uint64_t headers = 0;
    std::uint64_t other_day = 0;  // stamped with another day: a line begun before midnight
    std::uint64_t files = 0;      // files read
    std::uint64_t bytes = 0;      // bytes read of them
    std::string unit;             // the unit of the last value
    int error = 0;                // errno of the last file that could not be read, 0 if none
    std::string skipped{};        // and its name: a directory, a FIFO, a file refused
    bool cancelled = false;

    friend bool operator==(const FillResult&, const FillResult&) = default;
};

// The names a day's data files can have, in the order they are read: the daily file, then the
// hourly files from 00 to 23 (both kinds when the setting changed that day).
[[nodiscard]] std::vector<std::string> day_data_file_names(const CalendarDay& day);

// Fills `history` from the day's data files in the directory, as far as each file reached
// when the reading began (the line under way then is read to its end): records stamped that
// day go in at their stamp's time; headers, unstamped lines and records of another day are
// left out and counted. Reads big blocks; a line longer than any record the logger writes is
// taken by its first 2 MiB. Only regular files are read (a link or a FIFO named like a data
// file is reported, as the logger reports it). Meant for a worker thread: it touches nothing
// but the history it is given and the files.
[[nodiscard]] FillResult fill_from_data_files(const FillRequest& request, TrendHistory& history,
                                              const FillHooks& hooks = {},
                                              FileSystem& files = posix_file_system());

}  // namespace sorvanta
