// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/texts.h"

#include <cctype>
#include <cerrno>
#include <system_error>
#include <variant>

#include "core/one_line.h"
#include "core/utf8.h"

namespace sorvanta::text {

// Words the messages, labels and help that the window and the logger show, from values the callers
// hand in. No function keeps state or depends on another having run: what comes back is a new
// string, or a view of fixed text for the short names. Longer messages are built from shared
// pieces, so a change to kept_records, quoted_value or comment_cut_words shows in several of them.
// An errno appears as a bare number, in the system's words, or as both. Texts that start with
// kProgram or kLogger name the program that speaks; the others leave that to whatever shows them.
std::string data_file_output_error(int failure) {
    return "Data file output error.  " + std::to_string(failure);
}

// The errno goes in as a bare number, so 13 gives "Unable to open data file1.  13". Putting such a
// number into words is left to data_file_advice.
std::string unable_to_open_data_file(int failure) {
    return "Unable to open data file1.  " + std::to_string(failure);
}

namespace {

// The directory part of a data file's path ("/" for a file at the top).
std::string_view directory_of(std::string_view path) {
    // The last slash decides: "/data/20050525.txt" gives "/data". A path without a slash comes
    // back whole. The result is a view into path, so it must not outlive it.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return path;
    }
    // A slash at the very front is kept, since cutting before it would leave an empty name:
    // "/20050525.txt" gives "/".
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// What stands where a data file should be, as the failure to open it as a regular file says.
std::string_view not_a_regular_file(int failure) {
    // data_file_advice comes here with ELOOP, EISDIR or ENXIO; the last of them takes the default.
    switch (failure) {
        case ELOOP:
            return "a symbolic link";
        case EISDIR:
            return "a directory";
        default:
            return "a pipe, a device or a socket";
    }
}

}  // namespace

// Builds the advice from up to three parts, in this order: what is wrong, what happens to the kept
// records, and what to do. The switch only chooses the wording; the parts are joined after it.
// With ENOSPC and 3 kept records for a file in /data it reads: "The disk that holds /data is full.
// 3 records are kept in memory; they are written, in order, as soon as there is space again. Make
// room on that disk, or choose another directory with Setting (after STOP)."
std::string data_file_advice(int failure, std::string_view data_file, std::size_t kept) {
    const std::string directory(directory_of(data_file));
    // Starts in lower case and has no full stop, because the remedies put it after "or " and close
    // the sentence themselves.
    const std::string elsewhere = "choose another directory with Setting (after STOP)";
    std::string what;
    std::string remedy;
    // The general wording, which a case replaces only where it can name the condition more
    // exactly, as for a full disk or a missing directory.
    std::string_view until = "as soon as the file can be written again";
    switch (failure) {
        case ENOSPC:
            what = "The disk that holds " + directory + " is full.";
            until = "as soon as there is space again";
            remedy = "Make room on that disk, or " + elsewhere + ".";
            break;
        case ENOENT:
            what = "The directory " + directory + " is gone.";
            until = "as soon as the directory is back";
            remedy = "Make it again, or " + elsewhere + ".";
            break;
        case EACCES:
            what = "You have no permission to write in " + directory + ".";
            remedy = "Ask for write permission there, or " + elsewhere + ".";
            break;
        case EROFS:
            what = directory + " is on a file system that is read-only.";
            remedy = "Mount it for writing, or " + elsewhere + ".";
            break;
        // These cases name the file's whole path instead of its directory, since the thing to move
        // away stands at that path. Another directory is not offered as a remedy here.
        case ELOOP:
        case ENXIO:
        case EISDIR:
            what = "Where the data file " + std::string(data_file) + " should be stands " +
                   std::string(not_a_regular_file(failure)) +
                   ", not a regular file: nothing is written into it.";
            remedy = "Move it away; the data file is then made afresh.";
            break;
        default:
            // No remedy is set for a failure without a case of its own, so the advice ends after
            // the system's words and the kept records.
            what = "The system says: " + std::generic_category().message(failure) + ".";
            break;
    }
    std::string advice = what;
    // With nothing kept, the sentence and its "until" are left out altogether. The wording for one
    // record also drops "in order", which means something only for several.
    if (kept > 0) {
        advice += kept == 1 ? " 1 record is kept in memory; it is written "
                            : " " + std::to_string(kept) +
                                  " records are kept in memory; they are written, in order, ";
        advice += until;
        advice += '.';
    }
    // The separating space goes in only together with a remedy, so the advice never ends in a
    // blank.
    if (!remedy.empty()) {
        advice += ' ';
        advice += remedy;
    }
    return advice;
}

// The number is written with "COM" in front and inside angle brackets: 1 and 13 give "Error :
// <COM1> 13".
std::string port_setup_error(std::int16_t com_port, int failure) {
    return "Error : <COM" + std::to_string(com_port) + "> " + std::to_string(failure);
}

// The same form for a port known by its path, which stands between the brackets unchanged. The
// type of the first argument selects the overload.
std::string port_setup_error(std::string_view device, int failure) {
    return "Error : <" + std::string(device) + "> " + std::to_string(failure);
}

// Zero is a case of its own, when writing recovered with no kept record to write; a count of 0
// would only puzzle the reader. For 3 it goes on: "3 kept records were written to their data
// files."
std::string data_files_written_again(std::size_t written) {
    if (written == 0) {
        return "Writing works again.";
    }
    return "Writing works again: " +
           (written == 1 ? std::string("1 kept record was")
                         : std::to_string(written) + " kept records were") +
           " written to their data files.";
}

std::string kept_records_dropped(std::size_t limit_bytes) {
    // Bounds are whole mebibytes in practice; a smaller one (a test's) is told in bytes.
    constexpr std::size_t kMebibyte = std::size_t{1} << 20;
    // Only an exact multiple is divided, so the figure told is never rounded: 3145728 gives "3
    // MiB", while 1000 gives "1000 bytes".
    const std::string bound = limit_bytes % kMebibyte == 0
                                  ? std::to_string(limit_bytes / kMebibyte) + " MiB"
                                  : std::to_string(limit_bytes) + " bytes";
    return "Records that could not be written exceed " + bound + ": the oldest are being dropped.";
}

std::string no_com_number(std::string_view device, int failure) {
    return "Unable to give " + std::string(device) + " a COM number.  " + std::to_string(failure);
}

// The entry is repeated as it was given, and the sentence then spells out both accepted forms, so
// the user can compare the two.
std::string not_a_network_address(std::string_view entry) {
    return std::string(entry) +
           " is no network address: a device server is rfc2217://HOST:PORT or tcp://HOST:PORT, "
           "HOST a name, an IPv4 address or an IPv6 address in brackets, PORT from 1 to 65535.";
}

std::string numbered_device_choice(std::int16_t com_port, std::string_view device) {
    return "COM" + std::to_string(com_port) + ": " + std::string(device);
}

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// parity is added. kNone leaves the switch and shares the last return with any value outside the
// enumeration. The view is of fixed text and stays valid for the whole run.
std::string_view parity_name(Parity parity) {
    switch (parity) {
        case Parity::kEven:
            return "Even";
        case Parity::kOdd:
            return "Odd";
        case Parity::kMark:
            return "Mark";
        case Parity::kSpace:
            return "Space";
        case Parity::kNone:
            break;
    }
    return "None";
}

// Built like parity_name: kNone breaks out to the last return, which also catches a value outside
// the enumeration.
std::string_view flow_control_name(FlowControl flow) {
    switch (flow) {
        case FlowControl::kRtsCts:
            return "RTS/CTS";
        case FlowControl::kXonXoff:
            return "XON/XOFF";
        case FlowControl::kNone:
            break;
    }
    return "None";
}

std::string flow_control_tip(FlowControl flow) {
    return "Flow control: " + std::string(flow_control_name(flow));
}

// CR, the start value of the setting, is the answer after the switch. line_end_panel_text has the
// shorter wording and treats CR differently.
std::string_view line_end_name(LineEnd end) {
    switch (end) {
        case LineEnd::kLf:
            return "LF";
        case LineEnd::kCrOrLf:
            return "CR or LF";
        case LineEnd::kCr:
            break;
    }
    return "CR";
}

// CR gives an empty view here, not "CR", so a caller must be ready for no text. The other two are
// kept short, with "CR|LF" for what line_end_name calls "CR or LF".
std::string_view line_end_panel_text(LineEnd end) {
    switch (end) {
        case LineEnd::kLf:
            return "LF";
        case LineEnd::kCrOrLf:
            return "CR|LF";
        case LineEnd::kCr:
            break;
    }
    return {};
}

// The doubled backslashes in the source come out single, so the user reads \r, \n and so on. The
// list repeats what decode_escapes takes, and so does logger_help: a new escape has to be added to
// both texts. What was typed is shown as it stands.
std::string request_not_taken(std::string_view typed) {
    return "The request \"" + std::string(typed) +
           "\" has an escape that is none of \\r, \\n, \\t, \\e, \\xHH and \\\\.";
}

// An empty request gets its own sentence, as a pair of quotes with nothing between them would be
// easy to misread.
std::string request_stays(std::string_view request) {
    return request.empty() ? std::string("The request stays empty.")
                           : "The request stays \"" + std::string(request) + "\".";
}

std::string settings_not_saved(std::string_view file, int failure) {
    return "Unable to save the settings to " + std::string(file) + ".  " + std::to_string(failure);
}

// The reason goes in brackets in mid-sentence, so it must be a fragment without a capital or a
// full stop, the form settings_file_too_large returns.
std::string settings_file_kept(std::string_view file, std::string_view why) {
    return "The settings are not saved: " + std::string(file) + " could not be read at start (" +
           std::string(why) + "), so it is left as it is.";
}

// Captions write "Com", where com_port_name and port_setup_error write "COM": port 3 gives "Com3 :
// " and then the event.
std::string port_event_caption(std::int16_t com_port, std::string_view event) {
    return "Com" + std::to_string(com_port) + " : " + std::string(event);
}

// For a port without a COM number, the device's name takes the place of "Com" and the number.
std::string port_event_caption(std::string_view device, std::string_view event) {
    return std::string(device) + " : " + std::string(event);
}

namespace {
// Already ends in a colon and a space, so what follows starts directly. The functions turn it into
// a std::string first, because operator+ does not join string views to each other.
constexpr std::string_view kProgram = "sorvanta: ";

// "1 record that could not be written to the data files", or "3 records that ...".
std::string kept_records(std::size_t records) {
    // Stops before the verb, so that each caller can go on with its own: "went to", or "was" and
    // "were" with "lost". Every count but 1, zero included, takes the plural.
    return std::to_string(records) + (records == 1 ? " record that" : " records that") +
           " could not be written to the data files";
}
}  // namespace

// "went" fits one record as well as several, so only kept_records has to look at the count.
std::string kept_records_rescued(std::size_t records, std::string_view path) {
    return std::string(kProgram) + kept_records(records) + " went to " + std::string(path);
}

// Here the verb does depend on the count and must agree with the noun kept_records chose: 1 gives
// "1 record that ... was lost", 2 gives "2 records that ... were lost".
std::string kept_records_lost(std::size_t records, std::string_view why) {
    return std::string(kProgram) + kept_records(records) + (records == 1 ? " was" : " were") +
           " lost: " + std::string(why);
}

// Starts with the whole line of a complete rescue, so the program's name stands there once, and
// adds the loss after a semicolon. With 3 rescued and 1 lost the end reads "; 1 more was lost: "
// and the reason.
std::string kept_records_partly_rescued(std::size_t rescued, std::string_view path,
                                        std::size_t lost, std::string_view why) {
    return kept_records_rescued(rescued, path) + "; " + std::to_string(lost) +
           (lost == 1 ? " more was" : " more were") + " lost: " + std::string(why);
}

// Shortens the value first and then copies it character by character, writing a byte that begins
// no valid character as \xHH. The limit counts bytes of the value, not of the result: an escaped
// byte takes four characters, so the text can grow past 200.
std::string quoted_value(std::string_view value) {
    // A hand-made value may be as long as the file, or no text at all: the line stays short
    // and readable.
    constexpr std::size_t kMostQuotedBytes = 200;
    const std::string_view quoted = utf8_prefix(value, kMostQuotedBytes);
    std::string shown = "\"";
    // Both branches take at least one byte off the rest, so the loop ends whatever the bytes are.
    for (std::string_view rest = quoted; !rest.empty();) {
        const std::size_t length = utf8_character_length(rest);
        if (length == 0) {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            // Without the unsigned type, a byte above 0x7F could be negative where char is signed,
            // and the shift would give an index outside kHex. Byte 0xE9 gives 14 and 9, shown as
            // \xE9.
            const auto byte = static_cast<unsigned char>(rest.front());
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
            rest.remove_prefix(1);
        } else {
            shown += rest.substr(0, length);
            rest.remove_prefix(length);
        }
    }
    // The dots stand inside the closing quote and appear only when the value was cut, so a value
    // of exactly 200 bytes is shown without them.
    return shown + (quoted.size() < value.size() ? "...\"" : "\"");
}

std::string unusable_setting(std::string_view file, std::string_view key, std::string_view value,
                             std::string_view expected, std::string_view start_value) {
    // An empty start value (the request's) is shown as the empty text it is.
    const std::string start = start_value.empty() ? "\"\"" : std::string(start_value);
    // "expected" completes "is not", so it has to be a phrase such as "a number", without a full
    // stop.
    return std::string(kProgram) + std::string(file) + ": " + std::string(key) + " " +
           quoted_value(value) + " is not " + std::string(expected) + "; the start value " + start +
           " is used";
}

// The counterpart of unusable_setting for a value refused only for its length. It tells the limit
// in bytes, which for UTF-8 text can be more than the number of characters. The start value goes
// in as it is, without the quotes unusable_setting gives an empty one.
std::string setting_too_long(std::string_view file, std::string_view key, std::string_view value,
                             std::size_t most_bytes, std::string_view start_value) {
    return std::string(kProgram) + std::string(file) + ": " + std::string(key) + " " +
           quoted_value(value) + " is longer than " + std::to_string(most_bytes) +
           " bytes; the start value " + std::string(start_value) + " is used";
}

namespace {
// "comment is longer than 1024 bytes; its first 1022 are used, cut at the end of a character".
std::string comment_cut_words(std::string_view comment, std::size_t kept_bytes) {
    // "comment" is what the setting is called where the user wrote it, not its text: "comment" in
    // the settings file, "--comment" for the logger's option. The count kept can be below the
    // limit, because a character is not split.
    return std::string(comment) + " is longer than " + std::to_string(kMostCommentBytes) +
           " bytes; its first " + std::to_string(kept_bytes) +
           " are used, cut at the end of a character";
}
}  // namespace

// A fragment without the program's name or a full stop, to be set into another sentence.
std::string comment_kept(std::size_t kept_bytes) {
    return "its first " + std::to_string(kept_bytes) + " bytes";
}

// Names the file before the setting, as unusable_setting does, and leaves the rest to the words
// shared with logger_comment_cut.
std::string comment_cut(std::string_view file, std::size_t kept_bytes) {
    return std::string(kProgram) + std::string(file) + ": " +
           comment_cut_words("comment", kept_bytes);
}

// The reason stands in brackets and so has to be a fragment, as in settings_file_kept.
std::string settings_file_unreadable(std::string_view file, std::string_view why) {
    return std::string(kProgram) + std::string(file) + " cannot be read (" + std::string(why) +
           "); the start values are used";
}

// The shift divides by 1048576 and drops any remainder, so the limit should be whole mebibytes:
// 4194304 gives "larger than 4 MiB". The text is a fragment, for use as the reason in the messages
// about an unreadable settings file.
std::string settings_file_too_large(std::size_t most_bytes) {
    return "larger than " + std::to_string(most_bytes >> 20) + " MiB";
}

std::string settings_file_values_unused(std::string_view file) {
    return "The settings file " + std::string(file) + " holds values that cannot be used.";
}

// One value of the settings file, without the program's name or the file's. Key "speed", value
// "fast", expected "a number" and used "9600" give: speed "fast" is not a number: 9600 is used.
std::string unusable_setting_line(std::string_view key, std::string_view value,
                                  std::string_view expected, std::string_view used) {
    std::string line = std::string(key) + " " + quoted_value(value);
    // Without an expectation the "is not" part is left out, and the line goes from the quoted
    // value straight to what is used instead.
    if (!expected.empty()) {
        line += " is not " + std::string(expected);
    }
    // An empty replacement is named in words; otherwise nothing would stand between the colon and
    // "is used".
    return line + ": " + (used.empty() ? std::string("an empty value") : std::string(used)) +
           " is used.";
}

std::string settings_file_not_read(std::string_view file) {
    return "The settings file " + std::string(file) + " cannot be read.";
}

// Makes a sentence of a reason that is written as a fragment: "larger than 4 MiB" becomes "Larger
// than 4 MiB; the start values are used."
std::string settings_file_not_read_advice(std::string_view why) {
    std::string advice(why);
    // An empty reason has no first character to change.
    if (!advice.empty()) {
        // std::toupper is defined only for EOF and the values of unsigned char, so a plain char
        // that is negative must be converted first.
        advice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(advice[0])));
    }
    return advice + "; the start values are used.";
}

// Ends in a colon, so the list of files is expected right below. The count is of files, not of
// records, and it decides the wording at both ends: "It was" with "file:", "They were" with
// "files:".
std::string records_rescued_advice(std::size_t files) {
    return std::string(files == 1 ? "It was" : "They were") +
           " made when the program ended with records that no data file took; those records are "
           "in no data file. Copy them where they belong, then remove the " +
           (files == 1 ? "file:" : "files:");
}

// The system's words come last, after the colon, because they are the cause and not the
// consequence the user should read first.
std::string signals_not_handled(int failure) {
    return std::string(kProgram) +
           "a logout, a shutdown or Ctrl+C will end the program without closing it as END does: " +
           std::generic_category().message(failure);
}

// The literals after the usage are joined into one at compile time, so line breaks and columns are
// exactly as typed here. The start values are repeated by hand (COM1, 9600, 8N1, no stamps, daily
// files) and have to follow when those in Settings change. The numbering rule it tells makes COM1
// /dev/ttyS0.
std::string window_help() {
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
           "  $XDG_STATE_HOME/sorvanta/mqtt-*.position where publishing to an MQTT broker\n"
           "                                           goes on (~/.local/state by default)\n"
           "Data files (20050525.txt, or 20050525_04.txt per hour) go to the data\n"
           "directory of the Setting window: at first the program's own directory when\n"
           "you may write there, otherwise Sorvanta in your documents folder\n"
           "(~/Documents/Sorvanta).\n"
           "\n"
           "Exit status: 0; 1 with no display to open the window on; 2 for a bad option.\n";
}

// The name is written out because kProgram carries a colon.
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

namespace {
// The logger's own prefix, used in the same way as kProgram, so that a line on standard error
// tells which of the two programs wrote it.
constexpr std::string_view kLogger = "sorvanta-logger: ";
}  // namespace

// Put together like window_help, with figures that are typed in and follow no constant. The 0.1 to
// 86400 seconds of --every are kShortestRequestInterval and kLongestRequestInterval, and the three
// skipped line ends and the 1 second are start values in Settings; a change there has to be made
// here too. Doubled backslashes print as one.
std::string logger_help() {
    return std::string(kLoggerUsage) +
           "\n"
           "Logs the lines a serial instrument sends without a window: every line a\n"
           "record, optionally stamped with the local date and time, appended to a text\n"
           "file per day or per hour. The run starts at once; each record is printed on\n"
           "standard output, messages go to standard error, one line each. A port that\n"
           "is not there yet is waited for; a device server that cannot be reached, or\n"
           "whose connection is lost, is connected to again and again, at first after a\n"
           "second, then up to every 30 seconds. SIGTERM, SIGINT and SIGHUP end it.\n"
           "\n"
           "Options (each wins over the settings file):\n"
           "  --settings FILE        read the settings from FILE instead of\n"
           "                         $XDG_CONFIG_HOME/sorvanta/sorvanta.conf\n"
           "  --port PORT            COM6 (or 6), a device path such as\n"
           "                         /dev/serial/by-id/..., opened directly, or a\n"
           "                         device server: rfc2217://HOST:PORT, tcp://HOST:PORT\n"
           "  --speed N              the speed in baud, such as 9600 or 115200\n"
           "  --format FORMAT        data bits (5 to 8), parity (N, E, O, M for mark, S\n"
           "                         for space) and stop bits (1, 2): 8N1, 7E1, 8M1\n"
           "  --flow FLOW            flow control: none, rts_cts or xon_xoff\n"
           "  --data-directory DIR   where the data files go; made when missing\n"
           "  --stamp STAMP          none, date-time or milliseconds\n"
           "  --hourly, --daily      one data file per hour, or per day\n"
           "  --comment TEXT         the comment in each new data file's header\n"
           "  --line-end END         what ends the instrument's lines: cr, lf or cr_or_lf\n"
           "                         (either; CR LF is then one line end)\n"
           "  --skip-lines N         line ends skipped at the start, 0 to 9 (3 at first);\n"
           "                         with 0 the first line is a record\n"
           "  --request TEXT         asks a polled instrument TEXT once the port is open,\n"
           "                         then every --every; escapes \\r \\n \\t \\e (ESC),\n"
           "                         \\xHH and \\\\, such as SI\\r\\n; \"\" asks nothing\n"
           "  --every SECONDS        how often --request asks: 0.1 to 86400 (1 at first),\n"
           "                         such as 0.5\n"
           "  --quiet                do not print the records on standard output\n"
           "  --mqtt-broker URL      publish each record to the MQTT broker at\n"
           "                         mqtt://host[:port] or mqtts://host[:port] (TLS);\n"
           "                         empty: publish nothing\n"
           "  --mqtt-topic TOPIC     the topic; {host} and {port} are filled in\n"
           "                         (sorvanta/{host}/{port} at the start)\n"
           "  --mqtt-qos QOS         0 or 1 (at the start 1: every record acknowledged)\n"
           "  --mqtt-payload FORM    line (the record as in its file) or json\n"
           "  -h, --help             show this text and exit\n"
           "  --version              show the version and exit\n"
           "\n"
           "Settings neither the file nor an option gives take the start values: COM1\n"
           "at 9600, 8N1, no flow control, lines ended by CR, three line ends skipped,\n"
           "no stamps, daily files in the directory the window would start with.\n"
           "\n"
           "Exit status: 0 when ended by a signal; 1 when it cannot start (the --settings\n"
           "file cannot be read, the data directory cannot be made); 2 for a bad option,\n"
           "or --every without --request.\n";
}

std::string logger_version(std::string_view version) {
    return "sorvanta-logger " + std::string(version);
}

std::string logger_unknown_option(std::string_view option) {
    return std::string(kLogger) + "unknown option " + std::string(option);
}

std::string logger_option_needs_value(std::string_view option) {
    return std::string(kLogger) + "option " + std::string(option) + " needs a value";
}

// The opposite of logger_option_needs_value: the option is known, but a value was given to one
// that has none.
std::string logger_option_takes_no_value(std::string_view option) {
    return std::string(kLogger) + "option " + std::string(option) + " takes no value";
}

std::string logger_unexpected_argument(std::string_view argument) {
    return std::string(kLogger) + "unexpected argument " + std::string(argument);
}

// The value goes through quoted_value, so a long or unprintable argument still gives one short
// line. As in unusable_setting, "expected" completes "is not".
std::string logger_bad_value(std::string_view option, std::string_view value,
                             std::string_view expected) {
    return std::string(kLogger) + std::string(option) + " " + quoted_value(value) + " is not " +
           std::string(expected);
}

// Passes the option's spelling, so the user reads "--comment" as typed on the command line.
std::string logger_comment_cut(std::size_t kept_bytes) {
    return std::string(kLogger) + comment_cut_words("--comment", kept_bytes);
}

std::string logger_every_without_request() {
    return std::string(kLogger) + "--every needs --request";
}

std::string logger_settings_unreadable(std::string_view path, std::string_view why) {
    return std::string(kLogger) + "the settings file " + std::string(path) +
           " cannot be read: " + std::string(why);
}

std::string logger_no_data_directory(std::string_view dir, std::string_view why) {
    return std::string(kLogger) + "the data directory " + std::string(dir) +
           " cannot be made: " + std::string(why);
}

std::string com_port_name(std::int16_t com_port) {
    return "COM" + std::to_string(com_port);
}

// Gives the port as a user would write it: "COM6", the device path itself, or the address with its
// scheme.
std::string port_name(const PortLocation& port) {
    if (const auto* com = std::get_if<ComPort>(&port)) {
        return com_port_name(com->number);
    }
    if (const auto* device = std::get_if<DevicePath>(&port)) {
        return device->path;
    }
    // Neither of the two above, so it must be a NetworkAddress. std::get throws
    // std::bad_variant_access for anything else, so a new kind of port needs its own branch before
    // this one.
    const auto& address = std::get<NetworkAddress>(port);
    // An IPv6 address's colons would run into the port's.
    const std::string host =
        address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    return address.scheme + "://" + host + ":" + std::to_string(address.port);
}

// The device is added only when it tells something new. "COM6" with "/dev/ttyS5" gives "COM6
// (/dev/ttyS5)", while a port given by its path would otherwise be named twice.
std::string logger_port(std::string_view name, std::string_view device) {
    if (device.empty() || device == name) {
        return std::string(name);
    }
    return std::string(name) + " (" + std::string(device) + ")";
}

std::string logger_port_line(std::string_view port, std::string_view what) {
    return std::string(kLogger) + std::string(port) + ": " + std::string(what);
}

std::string records_not_printed(std::size_t records) {
    return std::string(kLogger) + "standard output was not being read: " + std::to_string(records) +
           (records == 1 ? " record was" : " records were") +
           " not printed (the data files have them)";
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

// The numbers arrive as finished text, so their precision is the caller's choice. The unit is
// written once, after the last value, and an empty one leaves no stray space: "Last 1.5 g   Min
// 1.2   Max 1.9   Mean 1.6".
std::string trend_statistics(std::string_view last, std::string_view minimum,
                             std::string_view maximum, std::string_view mean,
                             std::string_view unit) {
    std::string line = "Last " + std::string(last);
    if (!unit.empty()) {
        line += " " + std::string(unit);
    }
    return line + "   Min " + std::string(minimum) + "   Max " + std::string(maximum) + "   Mean " +
           std::string(mean);
}

std::string trend_paused_at(std::string_view time) {
    return "Paused at " + std::string(time);
}

// With the count after a colon, the same words serve one record and many.
std::string records_without_number(std::uint64_t records) {
    return "Without a number: " + std::to_string(records);
}

// Sums up a reading of today's files: 120 values, 2 files and 1 unstamped line give "Read 120
// values from 2 of today's data files; 1 line without a stamp left out". There is no full stop, so
// trend_fill_skipped can be added behind it.
std::string trend_filled(std::uint64_t values, std::uint64_t files, std::uint64_t unstamped) {
    // Without a file the other two counts are not looked at.
    if (files == 0) {
        return "No data file of today to read";
    }
    std::string read =
        "Read " + std::to_string(values) + (values == 1 ? " value from " : " values from ");
    read += files == 1 ? "today's data file" : std::to_string(files) + " of today's data files";
    if (unstamped > 0) {
        read +=
            "; " + std::to_string(unstamped) +
            (unstamped == 1 ? " line without a stamp left out" : " lines without a stamp left out");
    }
    return read;
}

// Begins with a semicolon because it continues a text such as trend_filled's, and can be added
// again for a further file. The errno is given in words and as a number.
std::string trend_fill_skipped(std::string_view name, int failure) {
    return "; " + std::string(name) + " skipped: " + std::generic_category().message(failure) +
           " (" + std::to_string(failure) + ")";
}

std::string monitor_not_found(std::string_view needle) {
    return "Not found: " + std::string(needle);
}

// Here the number comes before the system's words, the other way round from trend_fill_skipped.
std::string monitor_not_sent(int failure) {
    return "Not sent: the port did not take it (" + std::to_string(failure) + ": " +
           std::generic_category().message(failure) + ").";
}

// Only a count of 1 takes the singular; 0 gives "Sent 0 bytes."
std::string monitor_sent(std::size_t bytes) {
    return bytes == 1 ? std::string("Sent 1 byte.") : "Sent " + std::to_string(bytes) + " bytes.";
}

}  // namespace sorvanta::text
