// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"

namespace sorvanta {

// How records are stamped: --stamp none, date-time or milliseconds.
enum class Stamp { kNone, kDateTime, kMilliseconds };

// The settings the command line gives; what it leaves unset comes from the settings file.
struct LoggerOptions {
    std::optional<std::string> settings_file;
    std::optional<PortLocation> port;  // --port COM6 or 6, /dev/... or rfc2217://host:4001
    std::optional<std::string> speed;
    // --format's data bits, parity and stop bits ("7E1"); its flow control is left as it is:
    // flow control is an option of its own.
    std::optional<LineFormat> framing;
    std::optional<FlowControl> flow_control;
    std::optional<std::string> data_directory;
    std::optional<Stamp> stamp;
    std::optional<FileSpan> file_span;
    std::optional<std::string> comment;
    std::optional<LineEnd> line_end;  // --line-end cr, lf or cr_or_lf
    std::optional<int> skip_lines;    // --skip-lines 0 to 9
    // --request TEXT, with its escapes spelled as encode_escapes spells them; empty: none.
    std::optional<std::string> request;
    std::optional<std::chrono::milliseconds> request_interval;  // --every SECONDS
    bool quiet = false;                                         // records are not printed
    // Publishing: --mqtt-broker mqtt://host[:port] (an empty one publishes nothing),
    // --mqtt-topic, --mqtt-qos 0|1, --mqtt-payload line|json.
    std::optional<std::string> mqtt_broker;
    std::optional<std::string> mqtt_topic;
    std::optional<int> mqtt_qos;
    std::optional<PayloadForm> mqtt_payload;

    friend bool operator==(const LoggerOptions&, const LoggerOptions&) = default;
};

// What the logger's command line asks for.
struct LoggerCommandLine {
    enum class Action { kRun, kExit };

    Action action = Action::kRun;
    // With Action::kExit: the status, and what goes to standard output and standard error first.
    int exit_status = 0;
    std::string standard_output;
    std::string standard_error;
    LoggerOptions options;

    friend bool operator==(const LoggerCommandLine&, const LoggerCommandLine&) = default;
};

inline constexpr int kLoggerExitCannotStart = 1;
inline constexpr int kLoggerExitBadCommandLine = 2;

// Reads the options from left to right, each as "--name value" or "--name=value": --help and
// --version answer at once, the first unknown option, missing or bad value, or argument refuses
// the command line with a message naming it. The last of an option given twice wins.
[[nodiscard]] LoggerCommandLine read_logger_command_line(int argc, const char* const* argv);

// The settings with what the options give put over them.
[[nodiscard]] Settings with_options(Settings settings, const LoggerOptions& options);

// Writes the command line's texts to standard output and standard error; returns its status.
int tell(const LoggerCommandLine& command);

}  // namespace sorvanta
