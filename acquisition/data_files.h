// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/data_channel.h"
#include "acquisition/failure_notices.h"
#include "acquisition/kept_records.h"
#include "core/local_time.h"
#include "core/settings.h"

namespace sorvanta {

// "yyyymmdd.txt", or "yyyymmdd_hh.txt" for hourly files.
[[nodiscard]] std::string data_file_name(const LocalTime& time, FileSpan span);

// Whether records whose lines ended at `a` and `b` belong to the same data file.
[[nodiscard]] bool same_data_file(const LocalTime& a, const LocalTime& b, FileSpan span);

// data_directory, "/" and the name. The separator is added whatever data_directory ends with.
[[nodiscard]] std::string data_file_path(const std::string& data_directory,
                                         const std::string& name);

// The first line of a new data file, without its line end:
// " Recive Data ,yy/mm/dd,hh:mm:ss,<comment>".
[[nodiscard]] std::string header_line(const LocalTime& created, std::string_view comment);

// Chooses the data file for a record whose line ended at `now` and puts its path in data_file,
// creates it with its header when it is new (telling data_file_made first), and leaves it open
// for appending on the channel. A file it has just made whose header could not be written (a
// full disk) is removed again, so that it is made afresh with its header; an existing empty file
// gets its header too. The last line of an existing file that has no line end (a write cut
// short) is ended first. Failures are told through the notices with their number; below it the
// message says what the failure means and that `kept` records (those waiting for a data file,
// the caller's record among them should it fail too) are kept meanwhile. Returns true only when
// the channel is open for appending to data_file; the caller writes the record and closes the
// channel (or keeps it open for the next records: DataChannel::keep_open) in every case.
[[nodiscard]] bool open_data_file(const Settings& settings, std::string& data_file,
                                  DataChannel& channel, FailureNotices& notices,
                                  const LocalTime& now, std::size_t kept);

// How writing records to their data files went.
struct FileWrite {
    bool opened = true;     // false: open_data_file failed (and told its notices)
    int write_failure = 0;  // a write that failed on the open file, for the caller to report
    [[nodiscard]] bool done() const { return opened && write_failure == 0; }
};

// Writes the kept records, oldest first, each into the data file of the moment its line ended,
// made with its header when it is missing, as open_data_file makes files, so every file stays in
// order. At the first file that does not open, or write that fails, the rest stay kept; none is
// written twice. Leaves the channel closed.
[[nodiscard]] FileWrite write_kept_records(KeptRecords& kept, const Settings& settings,
                                           std::string& data_file, DataChannel& channel,
                                           FailureNotices& notices);

}  // namespace sorvanta
