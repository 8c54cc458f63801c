/*
 * Builds the messages, labels and help text the program shows, joining fixed wording with the
 * numbers, paths, options and reasons it is given. The functions keep no state and return a new
 * string, so they may be called in any order, and the views passed in need to live only for the
 * call. Where a count decides the grammar, exactly 1 takes the singular and 0 the plural.
 */
#include "acquisition/texts.h"

#include <system_error>

namespace sorvanta::text {

std::string data_file_output_error(int failure) {
    return "Data file output error.  " + std::to_string(failure);
}

std::string unable_to_open_data_file(int failure) {
    return "Unable to open data file1.  " + std::to_string(failure);
}

// The 16-bit port is promoted to int for std::to_string, so it is written as digits: port 3 with
// failure 13 gives "Error : <COM3> 13".
std::string port_setup_error(std::int16_t com_port, int failure) {
    return "Error : <COM" + std::to_string(com_port) + "> " + std::to_string(failure);
}

std::string kept_records_dropped(std::size_t limit_bytes) {
    // Bounds are whole mebibytes in practice; a smaller one (a test's) is told in bytes.
    constexpr std::size_t kMebibyte = std::size_t{1} << 20;
    // Mebibytes are used only when the division leaves no remainder, since an integer quotient
    // would otherwise understate the limit: 67108864 gives "64 MiB", while 1572864 stays "1572864
    // bytes" rather than becoming 1 MiB. A limit of 0 also divides evenly and gives "0 MiB".
    const std::string bound = limit_bytes % kMebibyte == 0
                                  ? std::to_string(limit_bytes / kMebibyte) + " MiB"
                                  : std::to_string(limit_bytes) + " bytes";
    return "Records that could not be written exceed " + bound + ": the oldest are being dropped.";
}

std::string no_com_number(std::string_view device, int failure) {
    return "Unable to give " + std::string(device) + " a COM number.  " + std::to_string(failure);
}

std::string port_event_caption(std::int16_t com_port, std::string_view event) {
    return "Com" + std::to_string(com_port) + " : " + std::string(event);
}

namespace {
constexpr std::string_view kProgram = "sorvanta: ";

// "1 record that could not be written to the data files", or "3 records that ...".
std::string kept_records(std::size_t records) {
    return std::to_string(records) + (records == 1 ? " record that" : " records that") +
           " could not be written to the data files";
}
}  // namespace

std::string kept_records_rescued(std::size_t records, std::string_view path) {
    return std::string(kProgram) + kept_records(records) + " went to " + std::string(path);
}

std::string kept_records_lost(std::size_t records, std::string_view why) {
    return std::string(kProgram) + kept_records(records) + (records == 1 ? " was" : " were") +
           " lost: " + std::string(why);
}

std::string kept_records_partly_rescued(std::size_t rescued, std::string_view path,
                                        std::size_t lost, std::string_view why) {
    // Starting from kept_records_rescued gives the program prefix once and words the first half as
    // for a full rescue. The second count has its own singular, so 2 rescued and 1 lost end in ";
    // 1 more was lost: " and the reason. A lost count of 0 is not left out.
    return kept_records_rescued(rescued, path) + "; " + std::to_string(lost) +
           (lost == 1 ? " more was" : " more were") + " lost: " + std::string(why);
}

// The failure is read as an errno value, which the generic category turns into its message. 0 is
// not singled out here; main calls this only for a nonzero failure.
std::string signals_not_handled(int failure) {
    return std::string(kProgram) +
           "a logout, a shutdown or Ctrl+C will end the program without closing it as END does: " +
           std::generic_category().message(failure);
}

std::string window_help() {
    // The options and exit statuses are written out by hand, so they have to change together with
    // read_command_line, kExitNoDisplay and kExitBadCommandLine. The text ends with its own
    // newline, while window_version leaves that to read_command_line.
    return std::string(kWindowUsage) +
           "\n"
           "Logs the lines a serial instrument sends, each a record, optionally stamped\n"
           "with the local date and time, into a text file per day or per hour.\n"
           "START, STOP, Setting and END in the window drive it.\n"
           "\n"
           "Options:\n"
           "  --default-settings  start with the start values (COM1 at 9600, 8N1, no\n"
           "                      stamps, daily files) and leave the settings file alone\n"
           "                      until the Setting window is next closed with Close\n"
           "  -h, --help          show this text and exit\n"
           "  --version           show the version and exit\n"
           "Qt's own options, such as -platform NAME, -display HOST:N and -style NAME,\n"
           "work too.\n"
           "\n"
           "Files:\n"
           "  $XDG_CONFIG_HOME/sorvanta/sorvanta.conf  the settings (~/.config by default)\n"
           "  $XDG_CONFIG_HOME/sorvanta/ports/comN     a link making a serial device COMN;\n"
           "                                           without it COMN is /dev/ttyS<N-1>\n"
           "  $XDG_DATA_HOME/sorvanta/kept-*.txt       records no data file could take by\n"
           "                                           the end (~/.local/share by default)\n"
           "Data files (20050525.txt, or 20050525_04.txt per hour) go to the data\n"
           "directory of the Setting window: at first the program's own directory when\n"
           "you may write there, otherwise Sorvanta in your documents folder\n"
           "(~/Documents/Sorvanta).\n"
           "\n"
           "Exit status: 0; 1 with no display to open the window on; 2 for a bad option.\n";
}

std::string window_version(std::string_view version) {
    return "sorvanta " + std::string(version);
}

std::string unknown_option(std::string_view option) {
    return std::string(kProgram) + "unknown option " + std::string(option);
}

std::string option_needs_value(std::string_view option) {
    return std::string(kProgram) + "option " + std::string(option) + " needs a value";
}

std::string unexpected_argument(std::string_view argument) {
    return std::string(kProgram) + "unexpected argument " + std::string(argument);
}

std::string trend_replace_file(std::string_view path) {
    return std::string(path) + " already exists. Replace it?";
}

std::string trend_saved(std::string_view path) {
    return "Saved " + std::string(path);
}

std::string trend_not_saved(std::string_view path, std::string_view why) {
    return "Could not save " + std::string(path) + ": " + std::string(why);
}

std::string trend_statistics(std::string_view last, std::string_view minimum,
                             std::string_view maximum, std::string_view mean,
                             std::string_view unit) {
    std::string line = "Last " + std::string(last);
    // Without a unit nothing is added, not even the space, so the line goes from "Last 12.5"
    // straight to the gap before Min.
    if (!unit.empty()) {
        line += " " + std::string(unit);
    }
    return line + "   Min " + std::string(minimum) + "   Max " + std::string(maximum) + "   Mean " +
           std::string(mean);
}

std::string records_without_number(std::uint64_t records) {
    return "Without a number: " + std::to_string(records);
}

std::string trend_filled(std::uint64_t values, std::uint64_t files, std::uint64_t unstamped) {
    // With no file read, the other two counts are not looked at, so nothing is said of values or
    // unstamped lines.
    if (files == 0) {
        return "No data file of today to read";
    }
    std::string read =
        "Read " + std::to_string(values) + (values == 1 ? " value from " : " values from ");
    // The file count is written only when it is not 1: 1 value from 1 file gives "Read 1 value
    // from today's data file".
    read += files == 1 ? "today's data file" : std::to_string(files) + " of today's data files";
    if (unstamped > 0) {
        read +=
            "; " + std::to_string(unstamped) +
            (unstamped == 1 ? " line without a stamp left out" : " lines without a stamp left out");
    }
    return read;
}

std::string trend_fill_failed(int failure) {
    return "A data file of today could not be read.  " + std::to_string(failure);
}

}  // namespace sorvanta::text
