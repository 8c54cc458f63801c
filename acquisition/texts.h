#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The texts the program shows, each defined here once.
namespace sorvanta::text {

// Status panel 3: the phase of the acquisition.
inline constexpr std::string_view kWaiting = "Wait...";
inline constexpr std::string_view kInitializing = "Initialize...";
inline constexpr std::string_view kReceiving = "RcvData...";
inline constexpr std::string_view kStopped = "Stop...";

// The line-event label before anything has been reported.
inline constexpr std::string_view kNoPortEvent = ".";
// The line-event label's "Com<n> : Reconnected": the port that went away during a run is open
// again.
inline constexpr std::string_view kReconnected = "Reconnected";

// "Data file output error.  <n>": a data file could not be made, headed or written.
[[nodiscard]] std::string data_file_output_error(int failure);
// "Unable to open data file1.  <n>": a data file could not be opened for appending.
[[nodiscard]] std::string unable_to_open_data_file(int failure);
// "Error : <COM<port>> <n>": the port could not be set up or opened.
[[nodiscard]] std::string port_setup_error(std::int16_t com_port, int failure);
// Told once when records that could not be written pile up past the limit of the kept records:
// "Records that could not be written exceed 64 MiB: the oldest are being dropped."
[[nodiscard]] std::string kept_records_dropped(std::size_t limit_bytes);

// "Unable to give <device> a COM number.  <n>": the Settings window could not make the alias of
// a device chosen from its port list.
[[nodiscard]] std::string no_com_number(std::string_view device, int failure);

// What the line-event label says happened on the line, after "Com<port> : ".
inline constexpr std::string_view kBreakDetected = "Break signal detected";
inline constexpr std::string_view kCtsTimeoutDetected = "CTS timeout detected";
inline constexpr std::string_view kDsrTimeoutDetected = "DSR timeout detected";
inline constexpr std::string_view kFramingErrorDetected = "Framing error detected";
inline constexpr std::string_view kOverrunDetected = "Over run error detected";
inline constexpr std::string_view kCdTimeoutDetected = "CD timeout detected";
inline constexpr std::string_view kReceiveOverflowDetected = "Receive buffer overflow detected";
inline constexpr std::string_view kParityErrorDetected = "Parity error detected";
inline constexpr std::string_view kTransferBufferFullDetected =
    "Transfer buffer full error detected";
inline constexpr std::string_view kDcbErrorDetected = "DCB get error detected";
inline constexpr std::string_view kDisconnectionDetected = "Disconnection detected";

// The line-event label: "Com<port> : <what happened>".
[[nodiscard]] std::string port_event_caption(std::int16_t com_port, std::string_view event);

// Standard error at the program's end, about records still kept that no data file took:
// "sorvanta: 3 records that could not be written to the data files went to <path>".
[[nodiscard]] std::string kept_records_rescued(std::size_t records, std::string_view path);
// "sorvanta: 3 records that could not be written to the data files were lost: <why>".
[[nodiscard]] std::string kept_records_lost(std::size_t records, std::string_view why);
// "sorvanta: 2 records ... went to <path>; 1 more was lost: <why>".
[[nodiscard]] std::string kept_records_partly_rescued(std::size_t rescued, std::string_view path,
                                                      std::size_t lost, std::string_view why);
// Standard error at start when a logout, a shutdown or Ctrl+C would end the program at once
// instead of as END does.
[[nodiscard]] std::string signals_not_handled(int failure);

// The window program's command line.
// "Usage: sorvanta [options]", the first line of --help and of a refused command line.
inline constexpr std::string_view kWindowUsage = "Usage: sorvanta [options]";
// --help: the usage, the options, and where settings and data go.
[[nodiscard]] std::string window_help();
// --version: "sorvanta 0.1".
[[nodiscard]] std::string window_version(std::string_view version);
// Standard error for a command line that is refused, each followed by the usage and kTryHelp:
// "sorvanta: unknown option --bogus", "sorvanta: option -platform needs a value",
// "sorvanta: unexpected argument file.txt".
[[nodiscard]] std::string unknown_option(std::string_view option);
[[nodiscard]] std::string option_needs_value(std::string_view option);
[[nodiscard]] std::string unexpected_argument(std::string_view argument);
inline constexpr std::string_view kTryHelp = "Try 'sorvanta --help' for the options.";
// Standard error, one line, when the window would have no display to open on.
inline constexpr std::string_view kNoDisplay =
    "sorvanta: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set "
    "(start it in a desktop session, or with QT_QPA_PLATFORM=offscreen to run it without one)";

// The trend window. kTrend is the main window's button and the trend window's title.
inline constexpr std::string_view kTrend = "Trend";
// The spans of the time axis.
inline constexpr std::string_view kSpanMinute = "1 min";
inline constexpr std::string_view kSpanTenMinutes = "10 min";
inline constexpr std::string_view kSpanHour = "1 hour";
inline constexpr std::string_view kSpanDay = "Day";
// Freezes the picture while records go on.
inline constexpr std::string_view kPause = "Pause";
// Which number of the record is its value, and how its fraction is written.
inline constexpr std::string_view kValueNumber = "Number";
inline constexpr std::string_view kPointSeparator = "Point (12.5)";
inline constexpr std::string_view kCommaSeparator = "Comma (12,5)";
// The value axis fixed to the limits typed beside it, or automatic.
inline constexpr std::string_view kFixedLimits = "Fixed";
inline constexpr std::string_view kLimitsInvalid = "The limits are two numbers, the lower first.";
// Export of the span shown.
inline constexpr std::string_view kSavePng = "Save PNG...";
inline constexpr std::string_view kSaveCsv = "Save CSV...";
inline constexpr std::string_view kSavePngTitle = "Save the trend as PNG";
inline constexpr std::string_view kSaveCsvTitle = "Save the trend as CSV";
inline constexpr std::string_view kPngFilter = "PNG images (*.png)";
inline constexpr std::string_view kCsvFilter = "CSV files (*.csv)";
// Asked before an export takes the place of a file: "<path> already exists. Replace it?"
[[nodiscard]] std::string trend_replace_file(std::string_view path);
// "Saved <path>", "Could not save <path>: <why>".
[[nodiscard]] std::string trend_saved(std::string_view path);
[[nodiscard]] std::string trend_not_saved(std::string_view path, std::string_view why);
// The why of a picture the PNG encoder refused.
inline constexpr std::string_view kPngNotEncoded = "the picture could not be encoded as PNG";
// "Last 12.5 g   Min 12.1   Max 13   Mean 12.4", the values as the trend writes them and the
// unit after the last; kNoValuesShown while the span has none.
[[nodiscard]] std::string trend_statistics(std::string_view last, std::string_view minimum,
                                           std::string_view maximum, std::string_view mean,
                                           std::string_view unit);
inline constexpr std::string_view kNoValuesShown = "No values in the span shown";
// "Without a number: 3": records skipped, having no number at the position chosen.
[[nodiscard]] std::string records_without_number(std::uint64_t records);
// The progress bar while today's data files are read ("%p" is Qt's percentage).
inline constexpr std::string_view kFillingProgress = "Reading today's data files: %p%";
// When they are read: "Read 1234 values from 2 of today's data files", "... from today's data
// file", or "No data file of today to read"; lines without a stamp hold no time and are left
// out, which is told after: "...; 35 lines without a stamp left out".
[[nodiscard]] std::string trend_filled(std::uint64_t values, std::uint64_t files,
                                       std::uint64_t unstamped);
// "A data file of today could not be read.  <n>".
[[nodiscard]] std::string trend_fill_failed(int failure);

}  // namespace sorvanta::text
