// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings.h"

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
// "Com<n> : Connected": the port that was not there at START has appeared and is open.
inline constexpr std::string_view kConnected = "Connected";
// "Com<n> : Request not sent": the port refused the request to a polled instrument.
inline constexpr std::string_view kRequestNotSent = "Request not sent";

// "Data file output error.  <n>": a data file could not be made, headed or written.
[[nodiscard]] std::string data_file_output_error(int failure);
// "Unable to open data file1.  <n>": a data file could not be opened for appending.
[[nodiscard]] std::string unable_to_open_data_file(int failure);
// Below either data file message, in plain words: what failure <n> means for the directory
// of `data_file` (28 its disk is full, 2 it is gone, 13 no permission, 30 a read-only file
// system; 40, 6, 21 something that is no regular file stands at the file's name), how many
// records are kept in memory meanwhile (`kept`, none told when 0), and what to do.
[[nodiscard]] std::string data_file_advice(int failure, std::string_view data_file,
                                           std::size_t kept);
// In the data file box once records reach their files again: "Writing works again: 30 kept
// records were written to their data files."
[[nodiscard]] std::string data_files_written_again(std::size_t written);
// "Error : <COM<port>> <n>": the port could not be set up or opened.
[[nodiscard]] std::string port_setup_error(std::int16_t com_port, int failure);
// "Error : <<device>> <n>": the same for a port given by its device path, or a device server's
// address ("Error : <rfc2217://host:4001> 111").
[[nodiscard]] std::string port_setup_error(std::string_view device, int failure);
// The last words of a failed START's box: the run goes on waiting until STOP, or, for a port
// that is not there, until it appears.
inline constexpr std::string_view kStopEndsTheAttempt = "STOP ends the attempt.";
inline constexpr std::string_view kOpenedWhenItAppears =
    "The port will be opened when it appears; STOP ends the attempt.";
// ... or, for a device server that could not be reached at START, how it is tried again.
inline constexpr std::string_view kTriedAgain =
    "It is tried again by itself, a second from now and then less and less often, up to every "
    "30 seconds; STOP ends the attempt.";
// Told once when records that could not be written pile up past the limit of the kept records:
// "Records that could not be written exceed 64 MiB: the oldest are being dropped."
[[nodiscard]] std::string kept_records_dropped(std::size_t limit_bytes);

// "Unable to give <device> a COM number.  <n>": the Settings window could not make the alias of
// a device chosen from its port list.
[[nodiscard]] std::string no_com_number(std::string_view device, int failure);
// "<entry> is no network address: ...": the Settings window's port entry begins as a network
// address does but is none.
[[nodiscard]] std::string not_a_network_address(std::string_view entry);
// "COM<port>: <device>": a device in the port list that a COM number already reaches.
[[nodiscard]] std::string numbered_device_choice(std::int16_t com_port, std::string_view device);
// Stands for each control character of a device's name where the name is shown (U+FFFD, in
// UTF-8), so a name stays on one line.
inline constexpr std::string_view kControlCharacterShown = "\xEF\xBF\xBD";

// The Settings window's line format: its frame, the captions of its lists, and the choices
// shown for parity and flow control (data and stop bits show as their numbers).
inline constexpr std::string_view kLineFormatCaption = "Line Format";
inline constexpr std::string_view kDataBitsCaption = "Data Bits";
inline constexpr std::string_view kParityCaption = "Parity";
inline constexpr std::string_view kStopBitsCaption = "Stop Bits";
inline constexpr std::string_view kFlowControlCaption = "Flow Control";
// "None", "Even", "Odd", "Mark", "Space".
[[nodiscard]] std::string_view parity_name(Parity parity);
// "None", "RTS/CTS", "XON/XOFF".
[[nodiscard]] std::string_view flow_control_name(FlowControl flow);
// Status panel 2's tooltip: "Flow control: RTS/CTS".
[[nodiscard]] std::string flow_control_tip(FlowControl flow);

// The Settings window's instrument column: its frame, the captions of its controls, and the line
// ends as its list shows them.
inline constexpr std::string_view kInstrumentCaption = "Instrument";
inline constexpr std::string_view kLineEndCaption = "Line end";
inline constexpr std::string_view kSkipCaption = "Skip at START";
inline constexpr std::string_view kRequestCaption = "Request";
inline constexpr std::string_view kEveryCaption = "Every (s)";
// "CR", "LF", "CR or LF".
[[nodiscard]] std::string_view line_end_name(LineEnd end);
// Status panel 2 after the port, the speed and a format that is not 8N1: "LF", "CR|LF"; nothing
// for CR, the start value.
[[nodiscard]] std::string_view line_end_panel_text(LineEnd end);
// At the Setting window's Close, for a request whose escapes do not all stand for bytes: the
// message, "The request "SI\q" has an escape that is none of \r, \n, \t, \e, \xHH and \\.",
// and below it "The request stays "SI\r\n"." (or "stays empty").
[[nodiscard]] std::string request_not_taken(std::string_view typed);
[[nodiscard]] std::string request_stays(std::string_view request);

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
// "<device> : <what happened>", for a port given by its device path.
[[nodiscard]] std::string port_event_caption(std::string_view device, std::string_view event);

// Standard error at the program's end, about records still kept that no data file took:
// "sorvanta: 3 records that could not be written to the data files went to <path>".
[[nodiscard]] std::string kept_records_rescued(std::size_t records, std::string_view path);
// "sorvanta: 3 records that could not be written to the data files were lost: <why>".
[[nodiscard]] std::string kept_records_lost(std::size_t records, std::string_view why);
// "sorvanta: 2 records ... went to <path>; 1 more was lost: <why>".
[[nodiscard]] std::string kept_records_partly_rescued(std::size_t rescued, std::string_view path,
                                                      std::size_t lost, std::string_view why);
// Standard error at start, one line for each value of the settings file that cannot be used:
// "sorvanta: <file>: data_bits "9" is not 5, 6, 7 or 8; the start value 8 is used". A value is
// quoted by its first 200 bytes at most, "..." after them, each byte that is no UTF-8 as \xNN.
[[nodiscard]] std::string unusable_setting(std::string_view file, std::string_view key,
                                           std::string_view value, std::string_view expected,
                                           std::string_view start_value);
// "sorvanta: <file>: port "/dev/xxx..." is longer than 4096 bytes; the start value COM1 is used".
[[nodiscard]] std::string setting_too_long(std::string_view file, std::string_view key,
                                           std::string_view value, std::size_t most_bytes,
                                           std::string_view start_value);
// "sorvanta: <file>: comment is longer than 1024 bytes; its first 1022 are used, cut at the end
// of a character".
[[nodiscard]] std::string comment_cut(std::string_view file, std::size_t kept_bytes);
// A value as a line on standard error quotes it: its first 200 bytes at most, "..." after them,
// each byte that is no UTF-8 as \xNN.
[[nodiscard]] std::string quoted_value(std::string_view value);
// "sorvanta: <file> cannot be read (<why>); the start values are used".
[[nodiscard]] std::string settings_file_unreadable(std::string_view file, std::string_view why);
// The why of a settings file past the most it may hold: "larger than 1 MiB".
[[nodiscard]] std::string settings_file_too_large(std::size_t most_bytes);
// What a value of each key of the settings file must be, for unusable_setting.
inline constexpr std::string_view kExpectedPort =
    "COM<n>, <n>, a device path, rfc2217://HOST:PORT or tcp://HOST:PORT";
inline constexpr std::string_view kExpectedRecentPorts =
    "rfc2217://HOST:PORT and tcp://HOST:PORT addresses between spaces";
inline constexpr std::string_view kExpectedDataBits = "5, 6, 7 or 8";
inline constexpr std::string_view kExpectedParity = "none, even, odd, mark or space";
inline constexpr std::string_view kExpectedStopBits = "1 or 2";
inline constexpr std::string_view kExpectedFlowControl = "none, rts_cts or xon_xoff";
inline constexpr std::string_view kExpectedTruth = "true or false";
inline constexpr std::string_view kExpectedDirectory = "an absolute path";
inline constexpr std::string_view kExpectedTextPath = "a path in UTF-8";
inline constexpr std::string_view kExpectedAtMostValueBytes = "a value of at most 4096 bytes";
inline constexpr std::string_view kExpectedComment = "a text of at most 1024 bytes";
// What of a comment cut to its bound is used, for the box at start: "its first 1022 bytes".
[[nodiscard]] std::string comment_kept(std::size_t kept_bytes);
// The box at start for the settings file: "The settings file <file> holds values that cannot be
// used.", below it a line a value: "data_bits "9" is not 7 or 8: 8 is used."; or, for a file
// that cannot be read, "The settings file <file> cannot be read." and below it "<why>; the start
// values are used."
[[nodiscard]] std::string settings_file_values_unused(std::string_view file);
[[nodiscard]] std::string unusable_setting_line(std::string_view key, std::string_view value,
                                                std::string_view expected, std::string_view used);
[[nodiscard]] std::string settings_file_not_read(std::string_view file);
[[nodiscard]] std::string settings_file_not_read_advice(std::string_view why);
// The box at start naming the rescue files made since the last start, and below it what they
// hold and what to do, then their paths.
inline constexpr std::string_view kRecordsRescued =
    "Records that could not be written to the data files went to a rescue file.";
[[nodiscard]] std::string records_rescued_advice(std::size_t files);
inline constexpr std::string_view kExpectedLineEnd = "cr, lf or cr_or_lf";
inline constexpr std::string_view kExpectedSkipLines = "a whole number from 0 to 9";
inline constexpr std::string_view kExpectedRequest =
    "a text whose escapes are \\r, \\n, \\t, \\e, \\xHH or \\\\";
inline constexpr std::string_view kExpectedRequestInterval = "seconds from 0.1 to 86400";
// "Unable to save the settings to <file>.  <n>": the Settings window's Close could not write
// the settings file.
[[nodiscard]] std::string settings_not_saved(std::string_view file, int failure);
// Close, when the settings file was refused at start: it is left as it is. "The settings are
// not saved: <file> could not be read at start (<why>), so it is left as it is."
[[nodiscard]] std::string settings_file_kept(std::string_view file, std::string_view why);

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

// The logger without a window, sorvanta-logger: its command line, its start and the lines it
// writes on standard error.
// "Usage: sorvanta-logger [options]", the first line of --help and of a refused command line.
inline constexpr std::string_view kLoggerUsage = "Usage: sorvanta-logger [options]";
// --help: the usage, the options, and where settings and data go.
[[nodiscard]] std::string logger_help();
// --version: "sorvanta-logger 0.1".
[[nodiscard]] std::string logger_version(std::string_view version);
// Standard error for a command line that is refused, each followed by the usage and
// kLoggerTryHelp: "sorvanta-logger: unknown option --bogus", "sorvanta-logger: option --speed
// needs a value", "sorvanta-logger: option --quiet takes no value",
// "sorvanta-logger: unexpected argument file.txt",
// "sorvanta-logger: --speed "fast" is not a whole number of baud, such as 9600".
[[nodiscard]] std::string logger_unknown_option(std::string_view option);
[[nodiscard]] std::string logger_option_needs_value(std::string_view option);
[[nodiscard]] std::string logger_option_takes_no_value(std::string_view option);
[[nodiscard]] std::string logger_unexpected_argument(std::string_view argument);
[[nodiscard]] std::string logger_bad_value(std::string_view option, std::string_view value,
                                           std::string_view expected);
// "sorvanta-logger: --comment is longer than 1024 bytes; its first 1022 are used, cut at the end
// of a character".
[[nodiscard]] std::string logger_comment_cut(std::size_t kept_bytes);
// "sorvanta-logger: --every needs --request": an interval with no request to send.
[[nodiscard]] std::string logger_every_without_request();
inline constexpr std::string_view kLoggerTryHelp = "Try 'sorvanta-logger --help' for the options.";
// What the value of each option must be, for logger_bad_value, besides the port's and the flow
// control's, which are the settings file's kExpectedPort and kExpectedFlowControl.
inline constexpr std::string_view kExpectsSpeed = "a whole number of baud, such as 9600";
inline constexpr std::string_view kExpectsFormat =
    "data bits, parity and stop bits, such as 8N1 or 7E1";
inline constexpr std::string_view kExpectsStamp = "none, date-time or milliseconds";
inline constexpr std::string_view kExpectsDirectory = "a directory";
inline constexpr std::string_view kExpectsFile = "a file";
// Standard error when the logger cannot start (status 1):
// "sorvanta-logger: the settings file <path> cannot be read: <why>",
// "sorvanta-logger: the data directory <dir> cannot be made: <why>".
[[nodiscard]] std::string logger_settings_unreadable(std::string_view path, std::string_view why);
[[nodiscard]] std::string logger_no_data_directory(std::string_view dir, std::string_view why);
// "COM6": a COM number as a port's name.
[[nodiscard]] std::string com_port_name(std::int16_t com_port);
// A port as the settings file and the logger's lines name it: "COM6", a device path as it is
// given, or a device server's "<scheme>://<host>:<port>" (an IPv6 host in brackets).
[[nodiscard]] std::string port_name(const PortLocation& port);
// The port in the logger's lines: "COM6 (/dev/ttyUSB0)", the device it leads to after the
// port's name; the name alone when that is the device itself.
[[nodiscard]] std::string logger_port(std::string_view name, std::string_view device);
// One line on standard error about the logger's port: "sorvanta-logger: <port>: <what>", what
// being a message box's text, the label's caption or one of the texts below.
[[nodiscard]] std::string logger_port_line(std::string_view port, std::string_view what);
// The port is not there at start: the run begins once it appears.
inline constexpr std::string_view kWaitingForPort =
    "the port is not there: looking for it once a second, the run starts when it appears";
// Standard error when a stalled standard output has made the logger leave records out of it:
// "sorvanta-logger: standard output was not being read: 12 records were not printed (the data
// files have them)".
[[nodiscard]] std::string records_not_printed(std::size_t records);

// The title of the program's message boxes.
inline constexpr std::string_view kBoxTitle = "Sorvanta";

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
// Whether the picture follows the newest value: "Following", or "Paused at 10:47:00" while it
// stands (paused, or dragged back in time).
inline constexpr std::string_view kFollowing = "Following";
[[nodiscard]] std::string trend_paused_at(std::string_view time);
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
// The why of an export whose name a FIFO, a device or a socket holds, which is not replaced.
inline constexpr std::string_view kExportNotAFile = "what stands there is not a regular file";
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
// After trend_filled, for an entry among today's file names that could not be read (a
// directory, a FIFO, a file refused): "; 20261220_10.txt skipped: Is a directory (21)".
[[nodiscard]] std::string trend_fill_skipped(std::string_view name, int failure);

// The line monitor. kMonitor is the main window's button; kMonitorTitle the window's title.
inline constexpr std::string_view kMonitor = "Monitor";
inline constexpr std::string_view kMonitorTitle = "Line monitor";
// How its lines are shown.
inline constexpr std::string_view kMonitorText = "Text";
inline constexpr std::string_view kMonitorHex = "Hex";
// Pause freezes the view while the bytes go on coming in; Clear empties the scrollback; Copy
// puts the selected lines (all when none is selected) on the clipboard.
inline constexpr std::string_view kMonitorPause = "Pause";
inline constexpr std::string_view kMonitorClear = "Clear";
inline constexpr std::string_view kMonitorCopy = "Copy";
// The search: its box's hint, its buttons, and what it says when nothing holds the text.
inline constexpr std::string_view kMonitorFindHint = "Find (Ctrl+F)";
inline constexpr std::string_view kMonitorFindNext = "Next";
inline constexpr std::string_view kMonitorFindPrevious = "Previous";
[[nodiscard]] std::string monitor_not_found(std::string_view needle);
// The send line: its hint, the line ends it can append, and its button.
inline constexpr std::string_view kMonitorSendHint =
    "Bytes to send: \\r \\n \\t \\e \\xHH \\\\ as in the request";
inline constexpr std::string_view kLineEndNone = "No line end";
inline constexpr std::string_view kLineEndCr = "CR";
inline constexpr std::string_view kLineEndLf = "LF";
inline constexpr std::string_view kLineEndCrLf = "CR LF";
inline constexpr std::string_view kMonitorSend = "Send";
// What the send line says when it sent nothing.
inline constexpr std::string_view kMonitorBadEscape =
    "Not sent: a backslash begins only \\r, \\n, \\t, \\e, \\xHH (two hex digits) or \\\\.";
inline constexpr std::string_view kMonitorNoRun =
    "Not sent: the port is open only during a run; press START first.";
// "Not sent: the port did not take it (5: Input/output error)."
[[nodiscard]] std::string monitor_not_sent(int failure);
// "Sent 5 bytes."
[[nodiscard]] std::string monitor_sent(std::size_t bytes);

}  // namespace sorvanta::text
