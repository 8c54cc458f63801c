// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

#include "acquisition/kept_records.h"
#include "core/file_system.h"
#include "core/local_time.h"

namespace sorvanta {

// Where records go that are still kept when the program ends, their data file unwritable: the
// user's data directory, $XDG_DATA_HOME/sorvanta, or $HOME/.local/share/sorvanta when
// XDG_DATA_HOME is unset or not absolute. Empty when neither names a directory. Takes the two
// variables' values (null when unset).
[[nodiscard]] std::string rescue_directory(const char* xdg_data_home, const char* home);
// The same from this process's environment.
[[nodiscard]] std::string user_rescue_directory();

// "kept-yyyymmdd_hhmmss.txt" for the first copy of a moment; "kept-yyyymmdd_hhmmss-<copy>.txt"
// for the ones after it (copy from 2), so a second end within the same second replaces nothing.
[[nodiscard]] std::string rescue_file_name(const LocalTime& time, int copy = 1);

// What became of the records handed to rescue_records.
struct RescueOutcome {
    std::size_t rescued = 0;  // records whole in the rescue file, on the disk
    std::size_t lost = 0;     // records that did not get there
    std::string path;         // the rescue file; empty when none holds anything
    int failure = 0;          // errno of the step that failed, 0 when none did
    std::string why;          // that step, for a person: "<path>: <the system's reason>"

    friend bool operator==(const RescueOutcome&, const RescueOutcome&) = default;
};

// Writes the records, oldest first, each followed by CR LF and nothing else, into a new file of
// the directory, named after `time`; the directory is made (0700, with any missing parents) when
// it is not there. An existing file, link or anything else at the name is never opened: the next
// copy's name is tried instead. A write that fails leaves the file holding whole records only;
// a file that got none is removed again. The file's data, its name and those of the directories
// made for it are synced before this returns; records whose file could not be synced count as
// lost, and the file stays. No records: nothing is made.
[[nodiscard]] RescueOutcome rescue_records(const std::string& directory, const KeptRecords& records,
                                           const LocalTime& time,
                                           FileSystem& files = posix_file_system());

// The one line for standard error that says where the records went or how many were lost and
// why; empty when there were none.
[[nodiscard]] std::string rescue_report(const RescueOutcome& outcome);

// Writes a line and its line end to standard error.
void write_standard_error(const std::string& line);

}  // namespace sorvanta
