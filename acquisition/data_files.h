#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/data_channel.h"
#include "acquisition/kvtm37_def.h"
#include "acquisition/local_clock.h"
#include "acquisition/window_ops.h"

namespace sorvanta {

// "yyyymmdd.txt", or "yyyymmdd_hh.txt" for hourly files.
[[nodiscard]] std::string data_file_name(const LocalTime& time, FileSpan span);

// save_path, "/" and the name. The separator is added whatever save_path ends with.
[[nodiscard]] std::string data_file_path(const std::string& save_path, const std::string& name);

// The first line of a new data file, without its line end:
// " Recive Data ,yy/mm/dd,hh:mm:ss,<comment>".
[[nodiscard]] std::string header_line(const LocalTime& created, std::string_view comment);

// Chooses the data file for a record completed at `now` and puts its path in data_file, creates it
// with its header when it is new, and leaves it open for appending on the channel. A file it has
// just made whose header could not be written (a full disk) is removed again, so that it is made
// afresh with its header. The last line of an existing file that has no line end (a write cut
// short) is ended first. Failures are reported in a message box with their number; below it the box
// says what the failure means and that `kept` records (those waiting for a data file, the caller's
// record among them should it fail too) are kept meanwhile. Returns true only when the channel is
// open for appending to data_file; the caller writes the record and closes the channel in every
// case.
[[nodiscard]] bool File_open(const kvtm37_def& settings, std::string& data_file,
                             DataChannel& channel, WindowOps& window, const LocalTime& now,
                             std::size_t kept);

}  // namespace sorvanta
