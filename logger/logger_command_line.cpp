// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_command_line.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>

#include "core/escapes.h"
#include "core/one_line.h"
#include "core/request_interval.h"
#include "core/texts.h"
#include "mqtt/mqtt_settings.h"
#include "net/network_address.h"

namespace sorvanta {
namespace {

// The options stay at their defaults here: a command that exits carries only its status and the
// two texts, which tell() writes out.
LoggerCommandLine exit_with(int status, std::string standard_output, std::string standard_error) {
    LoggerCommandLine command;
    command.action = LoggerCommandLine::Action::kExit;
    command.exit_status = status;
    command.standard_output = std::move(standard_output);
    command.standard_error = std::move(standard_error);
    return command;
}

// Everything goes to standard error, the reason first, then the usage and the hint about help, so
// standard output stays empty when a command line is refused.
LoggerCommandLine refuse(const std::string& why) {
    return exit_with(kLoggerExitBadCommandLine, {},
                     why + "\n" + std::string(text::kLoggerUsage) + "\n" +
                         std::string(text::kLoggerTryHelp) + "\n");
}

// Reads decimal digits and nothing else: an empty text, a sign, a blank or a trailing letter gives
// no number. Both bounds must be 0 or more, since they are compared as unsigned values.
template <class Number>
std::optional<Number> whole_number(std::string_view text, Number least, Number most) {
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range is checked on the wide value, before the cast narrows it: 65542 asked for as an
    // int16_t is refused here, where the cast alone would make it 6. Comparing end refuses
    // "9600x", whose digits parse but do not reach the end; a number too large for the wide type
    // sets error.
    if (error != std::errc() || end != text.data() + text.size() ||
        value < static_cast<unsigned long long>(least) ||
        value > static_cast<unsigned long long>(most)) {
        return std::nullopt;
    }
    return static_cast<Number>(value);
}

// "COM6", "com6" or "6" is COM6; a path from the root is a device opened as it is; a text
// that begins as a network address does is one, or no port at all.
bool read_port(std::string_view text, LoggerOptions& options) {
    if (has_network_scheme(text)) {
        const auto address = parse_network_address(text);
        if (address) {
            options.port = *address;
        }
        return address.has_value();
    }
    if (text.starts_with('/')) {
        options.port = DevicePath{std::string(text)};
        return true;
    }
    // More than three characters are required, so a bare "COM" keeps its letters and then fails as
    // a number.
    if (text.size() > 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(text[2])) == 'M') {
        text.remove_prefix(3);
    }
    // Port numbers run from 1 to 32767, so "COM0" and "COM32768" are both refused.
    const auto number =
        whole_number<std::int16_t>(text, 1, std::numeric_limits<std::int16_t>::max());
    if (!number) {
        return false;
    }
    options.port = ComPort{*number};
    return true;
}

// Three characters in the order data bits, parity letter, stop bits: "7e2" gives 7 data bits, even
// parity and 2 stop bits. The parity letter may be in either case.
std::optional<LineFormat> read_framing(std::string_view text) {
    // The length is tested first, which keeps the indexing below within the text.
    if (text.size() != 3 || text[0] < '5' || text[0] > '8' || (text[2] != '1' && text[2] != '2')) {
        return std::nullopt;
    }
    LineFormat framing{.data_bits = text[0] - '0', .stop_bits = text[2] - '0'};
    switch (std::toupper(static_cast<unsigned char>(text[1]))) {
        case 'N':
            // N sets nothing, so it relies on the parity a LineFormat starts with.
            return framing;
        case 'E':
            framing.parity = Parity::kEven;
            return framing;
        case 'O':
            framing.parity = Parity::kOdd;
            return framing;
        case 'M':
            framing.parity = Parity::kMark;
            return framing;
        case 'S':
            framing.parity = Parity::kSpace;
            return framing;
        default:
            return std::nullopt;
    }
}

// The comparison is exact, case included: "cr" is found in kLineEndNames, "CR" is not.
template <class Value, std::size_t N>
std::optional<Value> one_of(std::string_view text,
                            const std::array<std::pair<std::string_view, Value>, N>& names) {
    for (const auto& [name, value] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The names are spelled as string_view so that the deduced array type is the one one_of takes;
// bare literals would deduce another pair type and not match.
constexpr std::array kFlowNames{std::pair{std::string_view("none"), FlowControl::kNone},
                                std::pair{std::string_view("rts_cts"), FlowControl::kRtsCts},
                                std::pair{std::string_view("xon_xoff"), FlowControl::kXonXoff}};
constexpr std::array kLineEndNames{std::pair{std::string_view("cr"), LineEnd::kCr},
                                   std::pair{std::string_view("lf"), LineEnd::kLf},
                                   std::pair{std::string_view("cr_or_lf"), LineEnd::kCrOrLf}};
constexpr std::array kStampNames{std::pair{std::string_view("none"), Stamp::kNone},
                                 std::pair{std::string_view("date-time"), Stamp::kDateTime},
                                 std::pair{std::string_view("milliseconds"), Stamp::kMilliseconds}};

// Takes one option's value into the options; the text a refusal expects when it is no value of
// that option, empty when it is.
std::string_view take_value(std::string_view name, std::string_view value, LoggerOptions& options) {
    // Every option in kOptions that takes a value needs a branch here. A name without one falls
    // through to the empty result, which the caller reads as a value accepted.
    if (name == "--settings") {
        if (value.empty()) {
            return text::kExpectsFile;
        }
        options.settings_file = std::string(value);
    } else if (name == "--port") {
        if (!read_port(value, options)) {
            return text::kExpectedPort;
        }
    } else if (name == "--speed") {
        // The speed as it is written goes to the port, as the speed box's text does; only a
        // whole number the port takes passes here.
        if (!whole_number<std::uint32_t>(value, 1, std::numeric_limits<std::uint32_t>::max())) {
            return text::kExpectsSpeed;
        }
        options.speed = std::string(value);
    } else if (name == "--format") {
        // The result is stored before it is tested. That leaves the option empty on a bad value,
        // which does no harm because the caller then refuses the whole command line and drops
        // these options.
        options.framing = read_framing(value);
        if (!options.framing) {
            return text::kExpectsFormat;
        }
    } else if (name == "--flow") {
        options.flow_control = one_of(value, kFlowNames);
        if (!options.flow_control) {
            return text::kExpectedFlowControl;
        }
    } else if (name == "--data-directory") {
        if (value.empty()) {
            return text::kExpectsDirectory;
        }
        options.data_directory = std::string(value);
    } else if (name == "--stamp") {
        options.stamp = one_of(value, kStampNames);
        if (!options.stamp) {
            return text::kExpectsStamp;
        }
    } else if (name == "--comment") {
        options.comment = std::string(value);
    } else if (name == "--line-end") {
        options.line_end = one_of(value, kLineEndNames);
        if (!options.line_end) {
            return text::kExpectedLineEnd;
        }
    } else if (name == "--skip-lines") {
        options.skip_lines = whole_number<int>(value, 0, 9);
        // Tests whether a number was read, not whether it is zero: "0" is accepted, "10" is not.
        if (!options.skip_lines) {
            return text::kExpectedSkipLines;
        }
    } else if (name == "--request") {
        const auto bytes = decode_escapes(value);
        if (!bytes) {
            return text::kExpectedRequest;
        }
        // Stored in the form encode_escapes gives the decoded bytes, which need not be the
        // spelling that was typed.
        options.request = encode_escapes(*bytes);
    } else if (name == "--every") {
        options.request_interval = request_interval_of(value);
        if (!options.request_interval) {
            return text::kExpectedRequestInterval;
        }
    } else if (name == "--mqtt-broker") {
        // An empty broker skips the parsing and is kept as a value, so it replaces a broker from
        // the settings in with_options.
        if (!value.empty() && !parse_broker(value)) {
            return mqtt_expected::kBroker;
        }
        options.mqtt_broker = std::string(value);
    } else if (name == "--mqtt-topic") {
        if (!publishable_topic(value)) {
            return mqtt_expected::kTopic;
        }
        options.mqtt_topic = std::string(value);
    } else if (name == "--mqtt-qos") {
        if (value != "0" && value != "1") {
            return mqtt_expected::kQos;
        }
        options.mqtt_qos = value == "1" ? 1 : 0;
    } else if (name == "--mqtt-payload") {
        options.mqtt_payload = parse_payload(value);
        if (!options.mqtt_payload) {
            return mqtt_expected::kPayload;
        }
    }
    return {};
}

struct OptionName {
    std::string_view name;
    bool takes_value;
};
// The lookup table for names: one that is absent here is refused as unknown, even if take_value
// has a branch for it. takes_value decides whether the next argument may be consumed. The help and
// version options are handled before the lookup and so are not listed.
constexpr std::array kOptions{
    OptionName{"--settings", true},     OptionName{"--port", true},
    OptionName{"--speed", true},        OptionName{"--format", true},
    OptionName{"--flow", true},         OptionName{"--data-directory", true},
    OptionName{"--stamp", true},        OptionName{"--comment", true},
    OptionName{"--line-end", true},     OptionName{"--skip-lines", true},
    OptionName{"--request", true},      OptionName{"--every", true},
    OptionName{"--hourly", false},      OptionName{"--daily", false},
    OptionName{"--quiet", false},       OptionName{"--mqtt-broker", true},
    OptionName{"--mqtt-topic", true},   OptionName{"--mqtt-qos", true},
    OptionName{"--mqtt-payload", true},
};

}  // namespace

// Reads the arguments left to right and stops at the first one it refuses. Help or version ends
// the reading at once, so a bad argument matters only if it stands before them. A repeated option
// overwrites the earlier one, and of "--hourly --daily" the last counts.
LoggerCommandLine read_logger_command_line(int argc, const char* const* argv) {
    LoggerCommandLine command;
    LoggerOptions& options = command.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            return exit_with(0, text::logger_help(), {});
        }
        if (arg == "--version") {
            return exit_with(0, text::logger_version(SORVANTA_VERSION) + "\n", {});
        }
        if (!arg.starts_with("--")) {
            // "-x" is reported as an unknown option; a lone "-", an empty argument or a plain word
            // is an unexpected argument.
            return refuse(arg.size() > 1 && arg.starts_with('-')
                              ? text::logger_unknown_option(arg)
                              : text::logger_unexpected_argument(arg));
        }
        // Only the first '=' splits: "--comment=a=b" has the value "a=b". Without one, find
        // returns npos and substr takes the whole argument as the name.
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const OptionName* option = nullptr;
        for (const OptionName& known : kOptions) {
            if (known.name == name) {
                option = &known;
            }
        }
        if (option == nullptr) {
            return refuse(text::logger_unknown_option(name));
        }
        if (!option->takes_value) {
            // Even "--quiet=" with nothing after the sign is refused.
            if (equals != std::string_view::npos) {
                return refuse(text::logger_option_takes_no_value(name));
            }
            if (name == "--quiet") {
                options.quiet = true;
            } else {
                // Whatever flag is not "--quiet" or "--hourly" counts as "--daily", so a new flag
                // in kOptions needs its own branch before this.
                options.file_span = name == "--hourly" ? FileSpan::kHourly : FileSpan::kDaily;
            }
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            // "--comment=" gives an empty value here and does not reach for the next argument.
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc && argv[i + 1] != nullptr) {
            // The next argument is taken whatever it looks like: in "--port --quiet" the port is
            // given "--quiet" and is refused. Advancing i keeps the loop from reading the value
            // again as an option.
            value = argv[++i];
        } else {
            return refuse(text::logger_option_needs_value(name));
        }
        if (const std::string_view expected = take_value(name, value, options); !expected.empty()) {
            return refuse(text::logger_bad_value(name, value, expected));
        }
    }
    // How often alone asks nothing: the request it is the interval of must come with it.
    if (options.request_interval && !options.request) {
        return refuse(text::logger_every_without_request());
    }
    return command;
}

// Lays the options over a copy of the settings: one that was given replaces its setting, one that
// was not leaves it alone. Each test asks whether an option is present, so a given 0 or empty text
// still replaces.
Settings with_options(Settings settings, const LoggerOptions& options) {
    if (options.port) {
        settings.port = *options.port;
    }
    if (options.speed) {
        settings.speed = *options.speed;
    }
    if (options.framing) {
        // Copied field by field because a whole LineFormat would also overwrite the flow control,
        // which "--format" does not state.
        settings.line_format.data_bits = options.framing->data_bits;
        settings.line_format.parity = options.framing->parity;
        settings.line_format.stop_bits = options.framing->stop_bits;
    }
    if (options.flow_control) {
        settings.line_format.flow_control = *options.flow_control;
    }
    if (options.data_directory) {
        settings.data_directory = *options.data_directory;
    }
    if (options.stamp) {
        // One option sets both switches: "none" turns both off, "date-time" turns on only the
        // first, and "milliseconds" turns on both.
        settings.stamp_date_time = *options.stamp != Stamp::kNone;
        settings.stamp_milliseconds = *options.stamp == Stamp::kMilliseconds;
    }
    if (options.file_span) {
        settings.file_span = *options.file_span;
    }
    if (options.comment) {
        // The comment ends the header line of every new file, as the Setting window's does, and
        // is kept to the same bound.
        settings.comment = file_comment(*options.comment);
    }
    if (options.line_end) {
        settings.line_end = *options.line_end;
    }
    if (options.skip_lines) {
        settings.skip_lines = *options.skip_lines;
    }
    if (options.request) {
        settings.request = *options.request;
    }
    if (options.request_interval) {
        settings.request_interval = *options.request_interval;
    }
    if (options.mqtt_broker) {
        settings.mqtt.broker = *options.mqtt_broker;
    }
    if (options.mqtt_topic) {
        settings.mqtt.topic = *options.mqtt_topic;
    }
    if (options.mqtt_qos) {
        // A quality of 0 given on the command line replaces a 1 from the settings.
        settings.mqtt.qos = *options.mqtt_qos;
    }
    if (options.mqtt_payload) {
        settings.mqtt.payload = *options.mqtt_payload;
    }
    return settings;
}

// Writes both texts and hands back the status; ending the program is left to the caller.
int tell(const LoggerCommandLine& command) {
    std::fputs(command.standard_output.c_str(), stdout);
    // Flushed before standard error is written, so the two texts keep their order when both
    // streams go to the same place.
    std::fflush(stdout);
    std::fputs(command.standard_error.c_str(), stderr);
    return command.exit_status;
}

}  // namespace sorvanta
