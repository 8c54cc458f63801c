#pragma once

#include <cstdint>
#include <string>

namespace sorvanta {

// Truth values of the shared state: -1 is true, 0 is false. Flags are compared with these
// exactly, so a 1 in a -1/0 flag counts as false. flg_hour is the exception: 1 is true and
// any non-zero value selects hourly files.
inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

// Everything that more than one window or procedure touches. One instance serves the process
// (process_state()); tests make their own. All of it is used on the window's thread only.
// Text is bytes: what the line sends is kept as it came, the comment is UTF-8. The line being
// received is record assembly's own (LineAssembler), not shared.
struct kvtm37_def {
    // Settings, changed by the Settings window's Close.
    std::string save_path;               // directory for data files
    std::int16_t com_port = 1;           // serial port number
    std::string baud_rate = "9600";      // first field of the port settings text, used verbatim
    std::int16_t flg_datetime = kFalse;  // records carry the date/time stamp
    std::int16_t flg_msec = kFalse;      // the stamp carries milliseconds
    std::string file_comment;            // last field of every data-file header
    std::int16_t flg_hour = 0;           // non-zero: one data file per hour; 0: one per day

    // Run state.
    std::int16_t stop_flag = kTrue;  // -1: stopped (idle); 0: a run is requested or going on
    std::int16_t tim_flag = kFalse;  // the timer has ticked since the last tick wait began
    std::string data_file;           // full path of the data file last chosen
};

// The one instance of the running program.
kvtm37_def& process_state();

}  // namespace sorvanta
