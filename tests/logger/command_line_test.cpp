// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's command line as a value: what each command line asks for, and the settings the
// options make of the ones under them.
#include "logger/logger_command_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "core/texts.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

// Turns literal argument lists into LoggerCommandLine values and compares them with values built
// by hand. Table rows state what they expect through runs or refused, the options being filled in
// by with, and one parameterised test compares the parts of the result one by one. Help and
// version are tested apart, since their text goes to standard output. The last test carries parsed
// options on through with_options and checks which fields of a Settings they replace and which
// they leave.
LoggerCommandLine read(std::vector<const char*> arguments) {
    // The program name takes index 0, as in main, so a case lists just what follows it. Unlike
    // main's argv, the array has no null pointer after its last element: the reader has to stop by
    // the count.
    arguments.insert(arguments.begin(), "sorvanta-logger");
    return read_logger_command_line(static_cast<int>(arguments.size()), arguments.data());
}

// Sets nothing but the options, so a case built with it also expects the action, the exit status
// and both output texts to be as a fresh LoggerCommandLine has them.
LoggerCommandLine runs(LoggerOptions options) {
    LoggerCommandLine command;
    command.options = std::move(options);
    return command;
}

// Builds the whole answer to a bad command line: exit status 2 and three pieces on standard error,
// namely the reason, the usage and the hint at help, each closed by a line end. The options stay
// at their defaults, so a refusal must not hand back values read before the mistake. In
// EveryTooOften, for instance, the good --request must not show in the result.
LoggerCommandLine refused(const std::string& why) {
    LoggerCommandLine command;
    command.action = LoggerCommandLine::Action::kExit;
    command.exit_status = 2;
    command.standard_error = why + "\n" + std::string(text::kLoggerUsage) + "\n" +
                             std::string(text::kLoggerTryHelp) + "\n";
    return command;
}

// One row of the table. The arguments leave out the program name, which read adds, and point at
// string literals, so they stay valid as long as the program runs.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments;
    LoggerCommandLine expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class LoggerCommandLineRead : public ::testing::TestWithParam<CommandLineCase> {};

// The parts are compared separately so that a failure tells which one differs, and with EXPECT so
// that one mismatch does not hide the others.
TEST_P(LoggerCommandLineRead, AsksForWhatItSays) {
    const LoggerCommandLine got = read(GetParam().arguments);
    EXPECT_EQ(got.action, GetParam().expected.action);
    EXPECT_EQ(got.exit_status, GetParam().expected.exit_status);
    EXPECT_EQ(got.standard_output, GetParam().expected.standard_output);
    EXPECT_EQ(got.standard_error, GetParam().expected.standard_error);
    // Compares the options as a whole, so an option that sets a field it should not touch fails
    // here too.
    EXPECT_EQ(got.options, GetParam().expected.options);
}

// Starts from default options and lets the caller change some, so a row spells out just the fields
// its command line sets. The parameter is a plain function pointer, which a lambda converts to as
// long as it captures nothing.
LoggerOptions with(void (*set)(LoggerOptions&)) {
    LoggerOptions options;
    set(options);
    return options;
}

// A row is a name, the arguments and the expected result. Rows ending in runs hold the accepted
// spellings, those ending in refused the exact wording of the complaint, so a changed message has
// to be changed here as well.
const CommandLineCase kCommandLines[] = {
    {"Nothing", {}, runs({})},
    {"Everything",
     {"--settings",       "/etc/sorvanta/balance.conf",
      "--port",           "COM6",
      "--speed",          "115200",
      "--format",         "7E2",
      "--flow",           "rts_cts",
      "--data-directory", "/srv/balance",
      "--stamp",          "milliseconds",
      "--hourly",         "--comment",
      "Room 2",           "--quiet",
      "--line-end",       "cr_or_lf",
      "--skip-lines",     "0"},
     runs(with([](LoggerOptions& o) {
         o.settings_file = "/etc/sorvanta/balance.conf";
         o.port = ComPort{6};
         // The speed is kept as text, though it is checked to be a whole number: SpeedFraction and
         // SpeedWord are refused.
         o.speed = "115200";
         // 7E2 is read character by character: 7 data bits, even parity, 2 stop bits.
         o.framing = LineFormat{7, Parity::kEven, 2};
         o.flow_control = FlowControl::kRtsCts;
         o.data_directory = "/srv/balance";
         o.stamp = Stamp::kMilliseconds;
         // --hourly is a flag and takes no value, so the --comment after it is read as the next
         // option and \"Room 2\" as that option's value.
         o.file_span = FileSpan::kHourly;
         o.comment = "Room 2";
         o.quiet = true;
         o.line_end = LineEnd::kCrOrLf;
         o.skip_lines = 0;
     }))},
    {"ValuesAfterEquals",
     {"--port=7", "--format=8o1", "--flow=xon_xoff", "--stamp=date-time", "--comment="},
     runs(with([](LoggerOptions& o) {
         // A bare number means a COM port: 7 gives the same as COM7 would.
         o.port = ComPort{7};
         // The parity letter may be lower case: 8o1 is 8 data bits, odd parity, 1 stop bit.
         o.framing = LineFormat{8, Parity::kOdd, 1};
         o.flow_control = FlowControl::kXonXoff;
         o.stamp = Stamp::kDateTime;
         // Nothing after the equals sign is an empty value, not a missing one, so this is accepted
         // where a bare --speed at the end is refused.
         o.comment = "";
     }))},
    {"DevicePath",
     {"--port", "/dev/serial/by-id/usb-FTDI-if00-port0"},
     runs(with(
         [](LoggerOptions& o) { o.port = DevicePath{"/dev/serial/by-id/usb-FTDI-if00-port0"}; }))},
    {"Rfc2217Address",
     {"--port", "rfc2217://lab-np1.example:4001"},
     runs(with([](LoggerOptions& o) {
         // The address is split into scheme, host and port number, here rfc2217, lab-np1.example
         // and 4001.
         o.port = NetworkAddress{"rfc2217", "lab-np1.example", 4001};
     }))},
    {"TcpAddressInCapitalsOverIpv6", {"--port=TCP://[::1]:4002"}, runs(with([](LoggerOptions& o) {
         // The scheme comes out in lower case and the host without its brackets. The brackets keep
         // the colons of ::1 apart from the one before the port 4002.
         o.port = NetworkAddress{"tcp", "::1", 4002};
     }))},
    {"AddressWithoutPort",
     {"--port", "tcp://lab-np1"},
     refused("sorvanta-logger: --port \"tcp://lab-np1\" is not " +
             std::string(text::kExpectedPort))},
    // Its trailing digits make no COM number of it.
    {"AddressPortTooBig",
     {"--port", "rfc2217://lab-np1:65536"},
     refused("sorvanta-logger: --port \"rfc2217://lab-np1:65536\" is not " +
             std::string(text::kExpectedPort))},
    {"LastOfTwiceWins",
     {"--port", "/dev/serial/by-id/usb-Example_Balance-if00-port0", "--port", "com3", "--hourly",
      "--daily", "--stamp", "none"},
     runs(with([](LoggerOptions& o) {
         // The later --port replaces the earlier one even though it is of another kind, a COM
         // number after a device path. The prefix may be in lower case.
         o.port = ComPort{3};
         // --hourly and --daily set the same field, so the later flag decides.
         o.file_span = FileSpan::kDaily;
         o.stamp = Stamp::kNone;
     }))},
    {"Publishing",
     {"--mqtt-broker", "mqtts://[::1]:8884", "--mqtt-topic=plant/{host}/{port}", "--mqtt-qos", "0",
      "--mqtt-payload", "json"},
     runs(with([](LoggerOptions& o) {
         // Unlike --port, the broker stays one text, with its scheme, brackets and port as typed.
         o.mqtt_broker = "mqtts://[::1]:8884";
         // The placeholders are passed on unfilled; reading the command line does not put a host
         // or port in their place.
         o.mqtt_topic = "plant/{host}/{port}";
         o.mqtt_qos = 0;
         o.mqtt_payload = PayloadForm::kJson;
     }))},
    // An empty broker turns off what the settings file would publish.
    {"NoBroker", {"--mqtt-broker="}, runs(with([](LoggerOptions& o) { o.mqtt_broker = ""; }))},
    {"BrokerWithoutScheme",
     {"--mqtt-broker", "plant.example:1883"},
     refused("sorvanta-logger: --mqtt-broker \"plant.example:1883\" is not mqtt://host[:port] "
             "or mqtts://host[:port]")},
    {"TopicWildcard",
     {"--mqtt-topic", "plant/#"},
     refused("sorvanta-logger: --mqtt-topic \"plant/#\" is not a topic without + or #")},
    {"Qos2", {"--mqtt-qos", "2"}, refused("sorvanta-logger: --mqtt-qos \"2\" is not 0 or 1")},
    {"PayloadXml",
     {"--mqtt-payload", "xml"},
     refused("sorvanta-logger: --mqtt-payload \"xml\" is not line or json")},
    // A value is taken as it stands, even one that looks like an option.
    {"ValueLikeAnOption", {"--comment", "--quiet"}, runs(with([](LoggerOptions& o) {
         // The word is used up as the comment, so quiet stays unset.
         o.comment = "--quiet";
     }))},
    {"UnknownOption", {"--bogus"}, refused("sorvanta-logger: unknown option --bogus")},
    {"UnknownWithValue", {"--bogus=1"}, refused("sorvanta-logger: unknown option --bogus")},
    {"UnknownShort", {"-q"}, refused("sorvanta-logger: unknown option -q")},
    {"Argument", {"COM6"}, refused("sorvanta-logger: unexpected argument COM6")},
    {"DashDash", {"--"}, refused("sorvanta-logger: unknown option --")},
    {"MissingValue", {"--speed"}, refused("sorvanta-logger: option --speed needs a value")},
    {"FlagWithValue", {"--quiet=yes"}, refused("sorvanta-logger: option --quiet takes no value")},
    {"PortWord",
     {"--port", "COMX"},
     refused("sorvanta-logger: --port \"COMX\" is not COM<n>, <n>, a device path, "
             "rfc2217://HOST:PORT or tcp://HOST:PORT")},
    {"PortZero",
     {"--port", "COM0"},
     refused("sorvanta-logger: --port \"COM0\" is not COM<n>, <n>, a device path, "
             "rfc2217://HOST:PORT or tcp://HOST:PORT")},
    {"PortTooBig",
     {"--port", "40000"},
     refused("sorvanta-logger: --port \"40000\" is not COM<n>, <n>, a device path, "
             "rfc2217://HOST:PORT or tcp://HOST:PORT")},
    {"PortRelativePath",
     {"--port", "ttyUSB0"},
     refused("sorvanta-logger: --port \"ttyUSB0\" is not COM<n>, <n>, a device path, "
             "rfc2217://HOST:PORT or tcp://HOST:PORT")},
    {"SpeedWord",
     {"--speed", "fast"},
     refused("sorvanta-logger: --speed \"fast\" is not a whole number of baud, such as 9600")},
    {"SpeedZero",
     {"--speed=0"},
     refused("sorvanta-logger: --speed \"0\" is not a whole number of baud, such as 9600")},
    {"SpeedSigned",
     {"--speed", "+9600"},
     refused("sorvanta-logger: --speed \"+9600\" is not a whole number of baud, such as 9600")},
    {"SpeedFraction",
     {"--speed", "9600.5"},
     refused("sorvanta-logger: --speed \"9600.5\" is not a whole number of baud, such as 9600")},
    {"SpeedPastTheLine",
     {"--speed", "4294967296"},
     refused(
         "sorvanta-logger: --speed \"4294967296\" is not a whole number of baud, such as 9600")},
    {"FormatFiveBits", {"--format", "5N1"}, runs(with([](LoggerOptions& o) {
         // Five is the fewest data bits taken; FormatFourBits below shows four refused.
         o.framing = LineFormat{5, Parity::kNone, 1};
     }))},
    {"FormatMarkAndSpace", {"--format", "8M1", "--format=6s2"}, runs(with([](LoggerOptions& o) {
         // The second --format wins, but 8M1 must be valid too, or the line would be refused at
         // the first one. So the row covers both mark and space parity, the latter in lower case.
         o.framing = LineFormat{6, Parity::kSpace, 2};
     }))},
    {"FormatFourBits",
     {"--format", "4N1"},
     refused("sorvanta-logger: --format \"4N1\" is not data bits, parity and stop bits, such as "
             "8N1 or 7E1")},
    {"FormatParityLetter",
     {"--format", "8X1"},
     refused("sorvanta-logger: --format \"8X1\" is not data bits, parity and stop bits, such as "
             "8N1 or 7E1")},
    {"FormatLong",
     {"--format", "8N1.5"},
     refused("sorvanta-logger: --format \"8N1.5\" is not data bits, parity and stop bits, such as "
             "8N1 or 7E1")},
    {"Flow",
     {"--flow", "hardware"},
     refused("sorvanta-logger: --flow \"hardware\" is not none, rts_cts or xon_xoff")},
    {"Stamp",
     {"--stamp", "seconds"},
     refused("sorvanta-logger: --stamp \"seconds\" is not none, date-time or milliseconds")},
    {"LineEndWord",
     {"--line-end", "crlf"},
     refused("sorvanta-logger: --line-end \"crlf\" is not cr, lf or cr_or_lf")},
    {"RequestEvery", {"--request", "SI\\r\\n", "--every", "0.2"}, runs(with([](LoggerOptions& o) {
         // The request keeps its escapes as typed: the value holds a backslash and an r, not a
         // carriage return.
         o.request = "SI\\r\\n";
         // Seconds with a fraction become whole milliseconds: 0.2 gives 200.
         o.request_interval = std::chrono::milliseconds(200);
     }))},
    // Spelled as the settings file spells it; a ';' or ',' is part of it.
    {"RequestSpelledAnew", {"--request=\\x1bP;1,2\\x0d"}, runs(with([](LoggerOptions& o) {
         // Different spellings of one byte end up alike: \\x1b is written back as \\e and \\x0d as
         // \\r, while the characters between them stay unchanged.
         o.request = "\\eP;1,2\\r";
     }))},
    {"RequestNone", {"--request", ""}, runs(with([](LoggerOptions& o) { o.request = ""; }))},
    {"RequestBadEscape",
     {"--request", "SI\\q"},
     refused("sorvanta-logger: --request \"SI\\q\" is not a text whose escapes are \\r, \\n, "
             "\\t, \\e, \\xHH or \\\\")},
    {"EveryTooOften",
     {"--request", "SI\\r\\n", "--every", "0.05"},
     refused("sorvanta-logger: --every \"0.05\" is not seconds from 0.1 to 86400")},
    {"EveryWithoutRequest", {"--every", "2"}, refused("sorvanta-logger: --every needs --request")},
    {"SkipLinesPastNine",
     {"--skip-lines", "10"},
     refused("sorvanta-logger: --skip-lines \"10\" is not a whole number from 0 to 9")},
    {"SkipLinesSigned",
     {"--skip-lines=-1"},
     refused("sorvanta-logger: --skip-lines \"-1\" is not a whole number from 0 to 9")},
    {"EmptyDirectory",
     {"--data-directory", ""},
     refused("sorvanta-logger: --data-directory \"\" is not a directory")},
    {"EmptySettings", {"--settings="}, refused("sorvanta-logger: --settings \"\" is not a file")},
    // The first thing wrong is the one told.
    {"FirstBadOneTold",
     {"--speed", "x", "--bogus"},
     refused("sorvanta-logger: --speed \"x\" is not a whole number of baud, such as 9600")},
};

// Names the cases through case_name. GoogleTest wants such names to be unique and made of letters,
// digits and underscores, so a new row needs a name of its own without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, LoggerCommandLineRead, ::testing::ValuesIn(kCommandLines),
                         test::case_name<CommandLineCase>);

TEST(LoggerCommandLineAnswers, HelpAndVersionGoToStandardOutput) {
    // Answered where they stand, whatever comes after.
    for (const std::vector<const char*>& arguments :
         {std::vector<const char*>{"--help"}, {"-h"}, {"--port", "COM2", "--help", "--bogus"}}) {
        // In the third list --port COM2 is read first and is valid, and --bogus is never
        // complained about because --help has already settled the answer.
        const LoggerCommandLine help = read(arguments);
        EXPECT_EQ(help.action, LoggerCommandLine::Action::kExit);
        EXPECT_EQ(help.exit_status, 0);
        EXPECT_EQ(help.standard_output, text::logger_help());
        // The comparison above uses the same function for both sides of the text, so this pins the
        // first line to a literal.
        EXPECT_TRUE(help.standard_output.starts_with("Usage: sorvanta-logger [options]\n"));
        EXPECT_TRUE(help.standard_error.empty());
    }
    const LoggerCommandLine version = read({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    // The version is joined by literal concatenation, so SORVANTA_VERSION has to expand to a
    // string literal.
    EXPECT_EQ(version.standard_output, "sorvanta-logger " SORVANTA_VERSION "\n");
}

// Guards against an option missing from the help text. The list is kept by hand, so a new option
// has to be added here to be covered.
TEST(LoggerCommandLineAnswers, HelpNamesEveryOption) {
    for (const char* option :
         {"--settings",       "--port",       "--speed",    "--format",       "--flow",
          "--data-directory", "--stamp",      "--hourly",   "--daily",        "--comment",
          "--line-end",       "--skip-lines", "--request",  "--every",        "--quiet",
          "--mqtt-broker",    "--mqtt-topic", "--mqtt-qos", "--mqtt-payload", "--help",
          "--version"}) {
        EXPECT_NE(text::logger_help().find(option), std::string::npos) << option;
    }
}

// The file's settings are the lower layer and the options the upper one. The command line is
// parsed by read rather than filled in by hand, so parsing and layering are tested together.
TEST(LoggerOptionsOverSettings, EachOptionGivenWinsAndTheRestStays) {
    Settings file;
    file.port = ComPort{6};
    file.speed = "4800";
    file.line_format = {7, Parity::kEven, 2, FlowControl::kRtsCts};
    file.data_directory = "/from/the/file";
    file.stamp_date_time = true;
    file.file_span = FileSpan::kHourly;
    file.comment = "from the file";
    file.mqtt.broker = "mqtt://plant.example";
    file.mqtt.credentials = "/etc/sorvanta/mqtt-login";

    // With no option given the settings come back unchanged, which shows that a default
    // LoggerOptions means \"not given\" and not \"set to the default\".
    EXPECT_EQ(with_options(file, {}), file);

    const LoggerCommandLine command = read({"--port",
                                            "/dev/serial/by-id/usb-Example_Meter-if00",
                                            "--format",
                                            "8N1",
                                            "--stamp",
                                            "milliseconds",
                                            "--daily",
                                            "--comment",
                                            "two\r\nlines",
                                            "--line-end",
                                            "lf",
                                            "--skip-lines",
                                            "1",
                                            "--request",
                                            "READ?\\n",
                                            "--every",
                                            "0.5",
                                            "--mqtt-topic",
                                            "lab/{port}",
                                            "--mqtt-qos",
                                            "0"});
    // Starting from a copy of the file's settings means whatever is not reassigned below must
    // survive, such as the speed 4800 and the data directory.
    Settings expected = file;
    expected.port = DevicePath{"/dev/serial/by-id/usb-Example_Meter-if00"};
    expected.line_format = {8, Parity::kNone, 1, FlowControl::kRtsCts};  // flow is its own
    // One --stamp value drives two fields: milliseconds turns on both the date and time and the
    // fraction.
    expected.stamp_date_time = true;
    expected.stamp_milliseconds = true;
    expected.file_span = FileSpan::kDaily;
    // The carriage return and line feed together become a single space, not two.
    expected.comment = "two lines";  // a header stays one line
    expected.line_end = LineEnd::kLf;
    expected.skip_lines = 1;
    expected.request = "READ?\\n";
    expected.request_interval = std::chrono::milliseconds(500);
    expected.mqtt.topic = "lab/{port}";  // the broker and credentials stay the file's
    expected.mqtt.qos = 0;
    EXPECT_EQ(with_options(file, command.options), expected);

    // A COM number given takes the place of a device path from the file.
    Settings device = file;
    device.port = DevicePath{"/dev/serial/by-id/usb-Example_Balance-if00-port0"};
    const Settings numbered = with_options(device, read({"--port", "COM2"}).options);
    // The port holds one of several kinds of location, so the expected ComPort is wrapped in
    // PortLocation to compare the kind as well as the number.
    EXPECT_EQ(numbered.port, PortLocation{ComPort{2}});
    // The file has the stamp on, so none must actively switch it off; it is not the same as
    // leaving --stamp out.
    EXPECT_FALSE(with_options(file, read({"--stamp", "none"}).options).stamp_date_time);
}

}  // namespace
}  // namespace sorvanta
