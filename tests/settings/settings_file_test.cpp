// SPDX-License-Identifier: GPL-3.0-or-later
// The settings kept between runs: each key's text, the file as a lab writes it by hand or as the
// program writes it, and files that are damaged or cannot be read.
#include "settings/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings_keys.h"
#include "tests/support/case_name.h"
#include "tests/support/print_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// The path the tests on bare texts hand to settings_from_texts. It turns up in the warnings, and
// keys_warned takes it as its default lead; tests on a real file pass their own path() instead.
constexpr const char* kFile = "/etc/sorvanta/lab.conf";

// What a setting falls back to when its key is absent or refused: a default Settings with a fixed
// data directory. The kept files below show the rest of it, such as COM1, 9600, 8 data bits, no
// parity and 1 stop bit.
Settings start_values() {
    Settings start;
    start.data_directory = "/home/lab/data";
    return start;
}

// Warnings name their key as `<file>: <key> "`.
std::vector<std::string> keys_warned(const std::vector<std::string>& warnings,
                                     const std::string& file = kFile) {
    // Reduces each warning to its key so that tests can compare keys and their order without
    // repeating the wording. `sorvanta: /etc/sorvanta/lab.conf: port "COM0" ...` loses its lead
    // and is cut at the first blank, leaving `port`.
    std::vector<std::string> keys;
    const std::string lead = "sorvanta: " + file + ": ";
    for (const std::string& warning : warnings) {
        // Each warning must be a single line; a line break inside one fails the calling test, but
        // the walk goes on.
        EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
        if (warning.starts_with(lead)) {
            const std::string rest = warning.substr(lead.size());
            keys.push_back(rest.substr(0, rest.find(' ')));
        } else {
            // A warning without the expected lead is kept whole behind a '?', which matches no
            // key, so the comparison fails and shows the text. The "cannot be read" warnings end
            // up here too, as they have no colon after the path; those tests compare the full
            // text.
            keys.push_back("?" + warning);
        }
    }
    return keys;
}

// One row of the table: the texts go in, and the row states both the settings and the warnings
// that must come out.
struct KeyCase {
    const char* name;
    SettingsTexts texts;
    // A plain function pointer, so the lambdas in the table must not capture anything. It edits a
    // copy of the start values, which keeps a row down to the fields it is about.
    void (*expect)(Settings& settings);  // what the texts change in the start values
    // The order is the reader's own, not that of the texts: MqttBadValues gives the topic last,
    // yet its warning comes second.
    std::vector<std::string> warned;     // keys warned about, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SettingsKeys, GiveTheirValueOrTheStartValueWithAWarning) {
    const KeyCase& c = GetParam();
    // Two separate sets of start values are in play: this one is edited into the expected result,
    // the other is handed to the reader as its fallback. Comparing the whole Settings makes a row
    // fail as well when a key changes a field that is not its own.
    Settings expected = start_values();
    c.expect(expected);
    const SettingsRead read = settings_from_texts(c.texts, start_values(), kFile);
    EXPECT_EQ(read.settings, expected);
    EXPECT_EQ(keys_warned(read.warnings), c.warned);
}

// For rows that must leave the start values as they are. With a key in `warned` the text was
// refused; with none it was either an unknown key or a usable value equal to the start value, such
// as an empty comment.
void unchanged(Settings&) {}

// Many rows sit on either side of a limit: COM0 and COM32768 are refused, skip_lines takes 0 and 9
// but not 10, and request_interval takes 0.2 and 86400 seconds but not 0.05. An empty text is a
// value for recent_ports, comment and request, but a fault for port and data_directory. A refused
// value gives a warning and the start value, while an unknown key is passed over without a word.
// When a key gains a new value or limit, add the rows on both sides of it.
const KeyCase kKeyCases[] = {
    {"NoKeys", {}, unchanged, {}},
    {"UnknownKeyLeftAlone", {{"colour", "blue"}}, unchanged, {}},
    {"PortComSix", {{"port", "COM6"}}, [](Settings& s) { s.port = ComPort{6}; }, {}},
    {"PortBareNumber", {{"port", "6"}}, [](Settings& s) { s.port = ComPort{6}; }, {}},
    {"PortLowerCase", {{"port", "com12"}}, [](Settings& s) { s.port = ComPort{12}; }, {}},
    {"PortDevicePath",
     {{"port", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"}},
     [](Settings& s) {
         // An absolute path is taken as a device and kept to the letter; "ttyUSB0", without its
         // directory, is refused above or below by the same rule.
         s.port = DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"};
     },
     {}},
    {"PortZero", {{"port", "COM0"}}, unchanged, {"port"}},
    {"PortPastTheLast", {{"port", "COM32768"}}, unchanged, {"port"}},
    {"PortWithoutNumber", {{"port", "COMx"}}, unchanged, {"port"}},
    {"PortSigned", {{"port", "-3"}}, unchanged, {"port"}},
    {"PortRelativeDevice", {{"port", "ttyUSB0"}}, unchanged, {"port"}},
    {"PortEmpty", {{"port", ""}}, unchanged, {"port"}},
    // A device server: an address, recognised by its scheme before any digits are read.
    {"PortRfc2217Name",
     {{"port", "rfc2217://lab-np1.example:4001"}},
     [](Settings& s) {
         // The address is taken apart into scheme, host and port number; the last must lie in 1 to
         // 65535, as the rows with 0 and 65536 show.
         s.port = NetworkAddress{"rfc2217", "lab-np1.example", 4001};
     },
     {}},
    {"PortTcpIpv4",
     {{"port", "tcp://127.0.0.1:4002"}},
     [](Settings& s) {
         s.port = NetworkAddress{"tcp", "127.0.0.1", 4002};
     },
     {}},
    {"PortTcpIpv6InCapitals",
     {{"port", "TCP://[0:0:0:0:0:0:0:1]:4001"}},
     [](Settings& s) {
         // The scheme is put in lower case and the brackets are dropped, but the host is not
         // shortened to "::1": it stays as typed, so two spellings of one address are different
         // values.
         s.port = NetworkAddress{"tcp", "0:0:0:0:0:0:0:1", 4001};
     },
     {}},
    {"PortAddressWithoutPort", {{"port", "rfc2217://lab-np1"}}, unchanged, {"port"}},
    {"PortAddressPortZero", {{"port", "tcp://lab-np1:0"}}, unchanged, {"port"}},
    // Never COM4001, nor COM1 from its last digit.
    {"PortAddressWithASpace", {{"port", "tcp://lab np1:4001"}}, unchanged, {"port"}},
    {"PortAddressPastTheLastPort", {{"port", "tcp://lab-np1:65536"}}, unchanged, {"port"}},
    {"PortIpv6WithoutBrackets", {{"port", "tcp://::1:4001"}}, unchanged, {"port"}},
    // The network ports used before: newest first, once each, at most eight.
    {"RecentPorts",
     {{"recent_ports", "rfc2217://lab-np1:4001 tcp://[::1]:4002"}},
     [](Settings& s) {
         // The brackets belong to the text alone; the host is held as "::1" here, just as in the
         // port setting.
         s.recent_ports = {{"rfc2217", "lab-np1", 4001}, {"tcp", "::1", 4002}};
     },
     {}},
    {"RecentPortsBetweenCommasOnceEach",
     {{"recent_ports", " tcp://a:1, tcp://a:1,rfc2217://b:2 ,, "}},
     [](Settings& s) {
         s.recent_ports = {{"tcp", "a", 1}, {"rfc2217", "b", 2}};
     },
     {}},
    {"RecentPortsTheNewestEight",
     {{"recent_ports",
       "tcp://h1:1 tcp://h2:2 tcp://h3:3 tcp://h4:4 tcp://h5:5 tcp://h6:6 tcp://h7:7 tcp://h8:8 "
       "tcp://h9:9 tcp://h10:10"}},
     [](Settings& s) {
         // Ten addresses go in and the first eight stay; h9 and h10 fall off the end without a
         // warning, since the list runs from newest to oldest.
         s.recent_ports = {{"tcp", "h1", 1}, {"tcp", "h2", 2}, {"tcp", "h3", 3}, {"tcp", "h4", 4},
                           {"tcp", "h5", 5}, {"tcp", "h6", 6}, {"tcp", "h7", 7}, {"tcp", "h8", 8}};
     },
     {}},
    {"RecentPortsEmpty", {{"recent_ports", ""}}, unchanged, {}},
    {"RecentPortsWithOneThatIsNone",
     {{"recent_ports", "tcp://lab-np1:4001 COM3"}},
     unchanged,
     {"recent_ports"}},
    // The speed is kept as the speed box keeps it; a text that is no speed fails at START.
    {"SpeedFast", {{"speed", "115200"}}, [](Settings& s) { s.speed = "115200"; }, {}},
    {"SpeedNoSpeedKept", {{"speed", "abc"}}, [](Settings& s) { s.speed = "abc"; }, {}},
    {"DataBitsSeven", {{"data_bits", "7"}}, [](Settings& s) { s.line_format.data_bits = 7; }, {}},
    {"DataBitsNine", {{"data_bits", "9"}}, unchanged, {"data_bits"}},
    {"DataBitsFive", {{"data_bits", "5"}}, [](Settings& s) { s.line_format.data_bits = 5; }, {}},
    {"DataBitsFour", {{"data_bits", "4"}}, unchanged, {"data_bits"}},
    {"ParityEven",
     {{"parity", "even"}},
     [](Settings& s) { s.line_format.parity = Parity::kEven; },
     {}},
    {"ParityOddCapital",
     {{"parity", "Odd"}},
     [](Settings& s) { s.line_format.parity = Parity::kOdd; },
     {}},
    {"ParityMark",
     {{"parity", "mark"}},
     [](Settings& s) { s.line_format.parity = Parity::kMark; },
     {}},
    {"ParitySpaceCapital",
     {{"parity", "Space"}},
     [](Settings& s) { s.line_format.parity = Parity::kSpace; },
     {}},
    {"ParityLetter", {{"parity", "E"}}, unchanged, {"parity"}},
    {"StopBitsTwo", {{"stop_bits", "2"}}, [](Settings& s) { s.line_format.stop_bits = 2; }, {}},
    {"StopBitsOneAndHalf", {{"stop_bits", "1.5"}}, unchanged, {"stop_bits"}},
    {"FlowRtsCts",
     {{"flow_control", "rts_cts"}},
     [](Settings& s) { s.line_format.flow_control = FlowControl::kRtsCts; },
     {}},
    {"FlowXonXoff",
     {{"flow_control", "xon_xoff"}},
     [](Settings& s) { s.line_format.flow_control = FlowControl::kXonXoff; },
     {}},
    {"FlowHardware", {{"flow_control", "hardware"}}, unchanged, {"flow_control"}},
    {"StampsOn",
     {{"stamp_date_time", "true"}, {"stamp_milliseconds", "TRUE"}},
     [](Settings& s) {
         // Capitals make no difference to "true", but other words for it, such as "yes" or "1",
         // are refused in the rows that follow.
         s.stamp_date_time = true;
         s.stamp_milliseconds = true;
     },
     {}},
    {"StampYes", {{"stamp_date_time", "yes"}}, unchanged, {"stamp_date_time"}},
    {"HourlyFiles",
     {{"hourly_files", "true"}},
     [](Settings& s) { s.file_span = FileSpan::kHourly; },
     {}},
    {"HourlyFilesAsNumber", {{"hourly_files", "1"}}, unchanged, {"hourly_files"}},
    // A directory that is gone stays the setting: the data files then say so.
    {"DataDirectoryGoneKept",
     {{"data_directory", "/nowhere/at/all"}},
     [](Settings& s) { s.data_directory = "/nowhere/at/all"; },
     {}},
    {"DataDirectoryRelative", {{"data_directory", "data"}}, unchanged, {"data_directory"}},
    {"DataDirectoryEmpty", {{"data_directory", ""}}, unchanged, {"data_directory"}},
    {"CommentWithLineBreaks",
     {{"comment", "Lab 2\r\nroom 3\n"}},
     [](Settings& s) { s.comment = "Lab 2 room 3 "; },
     {}},
    {"CommentEmpty", {{"comment", ""}}, unchanged, {}},
    {"LineEndLf", {{"line_end", "lf"}}, [](Settings& s) { s.line_end = LineEnd::kLf; }, {}},
    {"LineEndCrOrLfCapitals",
     {{"line_end", "CR_OR_LF"}},
     [](Settings& s) { s.line_end = LineEnd::kCrOrLf; },
     {}},
    {"LineEndCrLf", {{"line_end", "crlf"}}, unchanged, {"line_end"}},
    {"SkipLinesNone", {{"skip_lines", "0"}}, [](Settings& s) { s.skip_lines = 0; }, {}},
    {"SkipLinesNine", {{"skip_lines", "9"}}, [](Settings& s) { s.skip_lines = 9; }, {}},
    {"SkipLinesTen", {{"skip_lines", "10"}}, unchanged, {"skip_lines"}},
    {"SkipLinesSigned", {{"skip_lines", "-1"}}, unchanged, {"skip_lines"}},
    {"Request", {{"request", "SI\\r\\n"}}, [](Settings& s) { s.request = "SI\\r\\n"; }, {}},
    // Kept as encode_escapes spells the same bytes, a control character written in it too.
    {"RequestSpelledAnew",
     {{"request", "\\x1bP\\x0D\t"}},
     [](Settings& s) { s.request = "\\eP\\r\\t"; },
     {}},
    {"RequestEmpty", {{"request", ""}}, unchanged, {}},
    {"RequestNoEscape", {{"request", "SI\\q"}}, unchanged, {"request"}},
    {"RequestShortHex", {{"request", "\\x4"}}, unchanged, {"request"}},
    {"RequestInterval",
     {{"request_interval", "0.2"}},
     [](Settings& s) { s.request_interval = std::chrono::milliseconds(200); },
     {}},
    {"RequestIntervalADay",
     {{"request_interval", "86400"}},
     [](Settings& s) { s.request_interval = std::chrono::hours(24); },
     {}},
    {"RequestIntervalTooShort", {{"request_interval", "0.05"}}, unchanged, {"request_interval"}},
    {"RequestIntervalComma", {{"request_interval", "0,2"}}, unchanged, {"request_interval"}},
    // The publishing keys go through the same reading, with the same warning.
    {"MqttEveryKey",
     {{"mqtt_broker", "mqtts://plant.example:8884"},
      {"mqtt_topic", "plant/{host}/{port}"},
      {"mqtt_qos", "0"},
      {"mqtt_payload", "json"},
      {"mqtt_credentials", "/etc/sorvanta/mqtt-login"},
      {"mqtt_ca_file", "/etc/ssl/plant-ca.pem"},
      {"mqtt_client_certificate", "/etc/sorvanta/cert.pem"},
      {"mqtt_client_key", "/etc/sorvanta/key.pem"},
      {"mqtt_version", "5"}},
     [](Settings& s) {
         // Each field is set to something other than its start value (quality of service 0 instead
         // of 1, JSON instead of lines, version 5 instead of 3.1.1), so a key that was silently
         // skipped would show up here.
         s.mqtt.broker = "mqtts://plant.example:8884";
         s.mqtt.topic = "plant/{host}/{port}";
         s.mqtt.qos = 0;
         s.mqtt.payload = PayloadForm::kJson;
         s.mqtt.credentials = "/etc/sorvanta/mqtt-login";
         s.mqtt.ca_file = "/etc/ssl/plant-ca.pem";
         s.mqtt.client_certificate = "/etc/sorvanta/cert.pem";
         s.mqtt.client_key = "/etc/sorvanta/key.pem";
         s.mqtt.version = MqttVersion::kV5;
     },
     {}},
    {"MqttBadValues",
     {{"mqtt_broker", "plant.example"},
      {"mqtt_qos", "2"},
      {"mqtt_credentials", "mqtt-login"},
      {"mqtt_topic", "plant/#"}},
     unchanged,
     {"mqtt_broker", "mqtt_topic", "mqtt_qos", "mqtt_credentials"}},
    // One line for each key that cannot be used; the good ones still count.
    {"EveryKeyBadButTheFree",
     {{"port", "x"},
      {"speed", "9600"},
      {"data_bits", "x"},
      {"parity", "x"},
      {"stop_bits", "x"},
      {"flow_control", "x"},
      {"stamp_date_time", "x"},
      {"stamp_milliseconds", "x"},
      {"hourly_files", "x"},
      {"data_directory", "x"},
      {"comment", "kept"},
      {"line_end", "x"},
      {"skip_lines", "x"},
      {"request", "\\"},
      {"request_interval", "x"}},
     [](Settings& s) { s.comment = "kept"; },
     {"port", "data_bits", "parity", "stop_bits", "flow_control", "stamp_date_time",
      "stamp_milliseconds", "hourly_files", "data_directory", "line_end", "skip_lines", "request",
      "request_interval"}},
};

// case_name turns the row's name into the test's name. GoogleTest wants those unique and made of
// letters, digits and underscores, so a new row needs a name without blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsKeys, ::testing::ValuesIn(kKeyCases), case_name<KeyCase>);

TEST(SettingsKeysWarning, SaysWhatTheValueMustBeAndWhatIsUsed) {
    // The one place where the wording for a refused number is pinned in full: file, key, quoted
    // value, what is allowed, and the value used instead. The table above compares only keys, so a
    // change of wording shows here.
    const SettingsRead read = settings_from_texts({{"data_bits", "9"}}, start_values(), kFile);
    EXPECT_EQ(read.warnings, std::vector<std::string>{
                                 "sorvanta: /etc/sorvanta/lab.conf: data_bits \"9\" is not 5, 6, "
                                 "7 or 8; the start value 8 is used"});
}

// The request's start value is the empty text, shown as such.
TEST(SettingsKeysWarning, AnEmptyStartValueIsShownQuoted) {
    // In the file's terms the value is a backslash and a q, which is none of the listed escapes.
    // The doubled backslashes in the expected text are C++ spelling; the user sees single ones,
    // and two for the last escape.
    const SettingsRead read = settings_from_texts({{"request", "\\q"}}, start_values(), kFile);
    EXPECT_EQ(read.warnings,
              std::vector<std::string>{"sorvanta: /etc/sorvanta/lab.conf: request \"\\q\" is not a "
                                       "text whose escapes are \\r, \\n, \\t, \\e, \\xHH or "
                                       "\\\\; the start value \"\" is used"});
}

TEST(SettingsKeysRoundTrip, EverySettingComesBackAsItWent) {
    // A key that texts_of left out would come back as its start value and go unnoticed if the
    // setting equalled it, so the fields set here differ from the start values.
    Settings lab;
    lab.data_directory = "/srv/lab/balance 2";
    lab.port = ComPort{12};
    lab.speed = "19200";
    lab.line_format = {6, Parity::kSpace, 2, FlowControl::kXonXoff};
    lab.stamp_date_time = true;
    lab.stamp_milliseconds = true;
    lab.comment = "Balance, room 3; \"north\"";
    lab.file_span = FileSpan::kHourly;
    lab.line_end = LineEnd::kCrOrLf;
    lab.skip_lines = 0;
    // The request is held in its escaped spelling, not as the bytes to send. It has to be spelled
    // as encode_escapes would spell it, or it would come back in another form and the comparison
    // would fail.
    lab.request = "\\eP;1,\\\\2\\r\\n";
    lab.request_interval = std::chrono::milliseconds(250);
    lab.mqtt.broker = "mqtt://[::1]:1884";
    lab.mqtt.topic = "lab 3/{port}";
    lab.mqtt.payload = PayloadForm::kJson;
    lab.mqtt.credentials = "/home/lab/.config/sorvanta/mqtt, login";
    // A port is a COM number, a device path or a network address, one at a time, so each kind
    // needs a Settings of its own; the other fields are carried over from lab.
    Settings by_device = lab;
    by_device.port = DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"};
    Settings on_network = lab;
    on_network.port = NetworkAddress{"rfc2217", "::1", 4001};
    on_network.recent_ports = {{"rfc2217", "::1", 4001}, {"tcp", "lab-np1.example", 4002}};
    for (const Settings& settings : {start_values(), lab, by_device, on_network}) {
        // Out through texts_of and back in through settings_from_texts, with no file between them;
        // the INI quoting and escapes have their own tests further down.
        const SettingsRead read = settings_from_texts(texts_of(settings), start_values(), kFile);
        EXPECT_EQ(read.settings, settings);
        EXPECT_TRUE(read.warnings.empty());
    }
    EXPECT_EQ(texts_of(lab).at("port"), "COM12");
    EXPECT_EQ(texts_of(by_device).at("port"),
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0");
    // The brackets come back on writing, since without them the colon before 4001 could not be
    // told from those of the host, and reading refuses such a text.
    EXPECT_EQ(texts_of(on_network).at("port"), "rfc2217://[::1]:4001");
    EXPECT_EQ(texts_of(on_network).at("recent_ports"),
              "rfc2217://[::1]:4001 tcp://lab-np1.example:4002");
}

// The file in a configuration directory of the test's own.
class SettingsFile : public ::testing::Test {
  protected:
    // Sits below the directory that XDG_CONFIG_HOME names during the test, so it is the same file
    // settings_file_path finds.
    [[nodiscard]] std::string path() const { return config.file("sorvanta/sorvanta.conf"); }
    // Replaces the file's content. Making the directory is no error when it exists already, so a
    // test can call this repeatedly, as the loops below do.
    void write(const std::string& text) {
        std::filesystem::create_directories(config.file("sorvanta"));
        write_file(path(), text);
    }
    [[nodiscard]] SettingsRead read() const { return read_settings_file(path(), start_values()); }

    // Has to be declared before xdg, whose initialiser takes its path. Members are destroyed in
    // reverse, so xdg goes first and the variable does not outlast the directory it names.
    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
};

TEST_F(SettingsFile, LivesInTheConfigurationDirectory) {
    // Three steps of fallback are tried in turn: XDG_CONFIG_HOME, then .config below HOME, then
    // the empty path when neither is set. The overrides stack up and hold until the end of the
    // test, so the order of these lines matters.
    EXPECT_EQ(settings_file_path(), path());
    const ScopedEnv no_xdg("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv home("HOME", "/home/lab");
    EXPECT_EQ(settings_file_path(), "/home/lab/.config/sorvanta/sorvanta.conf");
    const ScopedEnv no_home("HOME", nullptr);
    EXPECT_EQ(settings_file_path(), "");
}

TEST_F(SettingsFile, MissingGivesTheStartValuesQuietly) {
    const SettingsRead missing = read();
    EXPECT_EQ(missing.settings, start_values());
    EXPECT_TRUE(missing.warnings.empty());
    // The empty path is what settings_file_path gives when there is no home at all; reading it
    // counts as a missing file, not as an error.
    EXPECT_EQ(read_settings_file("", start_values()).settings, start_values());
}

// A file as a lab writes it by hand, the README's example.
TEST_F(SettingsFile, HandWrittenIsReadWhole) {
    write(
        "; Balance in room 3\n"
        "[settings]\n"
        "port=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0\n"
        "speed=9600\n"
        "data_bits=7\n"
        "parity=even\n"
        "stop_bits=1\n"
        "flow_control=none\n"
        "stamp_date_time=true\n"
        "stamp_milliseconds=false\n"
        "hourly_files=false\n"
        "data_directory=/srv/lab/balance\n"
        "comment=\"Balance 3, room 12\"\n");
    const SettingsRead read_back = read();
    EXPECT_TRUE(read_back.warnings.empty());
    // Only the fields that differ from the start values are set. Keys such as speed=9600 and
    // stop_bits=1 repeat the start value, and keys the file lacks, line_end among them, take it
    // without a warning.
    Settings expected = start_values();
    expected.port = DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"};
    expected.line_format = {7, Parity::kEven, 1, FlowControl::kNone};
    expected.stamp_date_time = true;
    expected.data_directory = "/srv/lab/balance";
    expected.comment = "Balance 3, room 12";
    EXPECT_EQ(read_back.settings, expected);
}

// A request written by hand without quotes is the text after "=" as it stands: its escapes are
// the request's own, and a ';' or ',' is part of it. In double quotes, as the program writes it,
// the file's escapes come first.
TEST_F(SettingsFile, RequestIsReadAsItIsWritten) {
    // `line` is the file's text and `request` the setting, both in C++ spelling. Unquoted, SI\r\n
    // passes through unchanged and C:\\lab keeps both backslashes. In quotes the file holds
    // "SI\\r\\n"; its own escapes turn each pair into one backslash, which again leaves SI\r\n.
    // Blanks around the "=" and at the end of the line are dropped.
    struct Case {
        const char* line;
        const char* request;
    } cases[] = {
        {"request=SI\\r\\n", "SI\\r\\n"},
        {"request=\\eP;1,2\\r", "\\eP;1,2\\r"},
        {"request = READ?\\n ", "READ?\\n"},
        {"request=C:\\\\lab", "C:\\\\lab"},
        {"request=\"SI\\\\r\\\\n\"", "SI\\r\\n"},
        {"request=\"P;1,2\\\\r\\\\n\"", "P;1,2\\r\\n"},
        {"request=", ""},
    };
    for (const Case& c : cases) {
        // The speed on the next line proves that the odd line before it did not swallow or upset
        // what follows; 4800 is not the start value, so it can only have come from the file.
        write(std::string("[settings]\n") + c.line + "\nspeed=4800\n");
        const SettingsRead read_back = read();
        EXPECT_EQ(read_back.settings.request, c.request) << c.line;
        EXPECT_EQ(read_back.settings.speed, "4800") << c.line;
        EXPECT_TRUE(read_back.warnings.empty()) << c.line;
    }
    write("[settings]\nrequest=SI\\q\n");
    // The backslash and q reach the request unaltered and are refused there, so the warning names
    // the key rather than calling the file damaged.
    EXPECT_EQ(keys_warned(read().warnings, path()), std::vector<std::string>{"request"});
}

// QSettings reads an unquoted comma as a list of trimmed parts; the comment is the text as
// written.
TEST_F(SettingsFile, CommentWithAnUnquotedCommaIsReadWhole) {
    // Blanks are dropped only at the two ends of the value: "a ,b,, c" keeps the blank before its
    // comma and the empty piece between the two commas, both of which a split into trimmed parts
    // would lose.
    struct Case {
        const char* line;
        const char* comment;
    } cases[] = {
        {"comment=Balance 3, room 12", "Balance 3, room 12"},
        {"comment=1,5 g", "1,5 g"},
        {"comment=a ,b,, c", "a ,b,, c"},
        {"comment = spaced , out ", "spaced , out"},
        {"comment=\"quoted, as written\"", "quoted, as written"},
        {"comment=Grüße, 測定", "Grüße, 測定"},
    };
    for (const Case& c : cases) {
        write(std::string("[settings]\n") + c.line + "\nspeed=4800\n");
        const SettingsRead read_back = read();
        EXPECT_EQ(read_back.settings.comment, c.comment) << c.line;
        EXPECT_EQ(read_back.settings.speed, "4800") << c.line;
        EXPECT_TRUE(read_back.warnings.empty()) << c.line;
    }
}

TEST_F(SettingsFile, WrittenAndReadBack) {
    Settings lab = start_values();
    lab.mqtt.broker = "mqtt://broker.lab:1883";
    lab.mqtt.credentials = "/home/lab/mqtt, login";
    lab.port = ComPort{6};
    // Neither this speed nor the data directory below, which does not exist, is usable, yet both
    // must be written and read back as they are: the settings file is not where they are judged.
    lab.speed = "abc";
    lab.line_format = {7, Parity::kEven, 2, FlowControl::kRtsCts};
    lab.stamp_date_time = true;
    lab.comment = "Balance 3, room 12 測定";
    lab.file_span = FileSpan::kHourly;
    lab.data_directory = config.file("gone");
    lab.line_end = LineEnd::kLf;
    lab.request = "SI\\r\\n";
    lab.request_interval = std::chrono::milliseconds(200);
    // 0 means written; a failure comes back as an errno value, as the tests with EINVAL and EACCES
    // show.
    ASSERT_EQ(write_settings_file(path(), lab), 0);  // the directory is made

    const std::string text = read_file(path());
    // The searches below begin and end with a line break, so they match a whole line, not a part
    // of a longer key or value.
    EXPECT_TRUE(text.starts_with("[settings]\n")) << text;
    EXPECT_NE(text.find("\nport=COM6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nparity=even\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nflow_control=rts_cts\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nstamp_date_time=true\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncomment=\"Balance 3, room 12 測定\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nline_end=lf\n"), std::string::npos) << text;
    // In double quotes always, so its backslashes are the file's escapes.
    EXPECT_NE(text.find("\nrequest=\"SI\\\\r\\\\n\"\n"), std::string::npos) << text;
    // The interval is held in milliseconds but written in seconds: 200 ms becomes 0.2.
    EXPECT_NE(text.find("\nrequest_interval=0.2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmqtt_broker=mqtt://broker.lab:1883\n"), std::string::npos) << text;
    // Not set by this test: start values are written out too, so a hand editor finds the key and
    // its present value in the file.
    EXPECT_NE(text.find("\nmqtt_qos=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmqtt_version=3.1.1\n"), std::string::npos) << text;

    const SettingsRead read_back = read();
    // The comma in the credentials path and the non-ASCII letters of the comment must survive the
    // file's quoting, which the round trip through bare texts does not exercise.
    EXPECT_EQ(read_back.settings, lab);
    EXPECT_TRUE(read_back.warnings.empty());
    // Written again over itself: the same file.
    ASSERT_EQ(write_settings_file(path(), read_back.settings), 0);
    EXPECT_EQ(read_file(path()), text);
}

// Groups and keys of others (a lab's notes for the logger) outlive a write.
TEST_F(SettingsFile, NetworkPortsAreWrittenAsTheyAreTyped) {
    Settings lab = start_values();
    lab.port = NetworkAddress{"tcp", "::1", 4002};
    lab.recent_ports = {{"tcp", "::1", 4002}, {"rfc2217", "lab-np1", 4001}};
    ASSERT_EQ(write_settings_file(path(), lab), 0);

    const std::string text = read_file(path());
    // Hosts held without brackets get them back in the file. The recent ports are joined by single
    // blanks and the value stands without quotes.
    EXPECT_NE(text.find("\nport=tcp://[::1]:4002\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nrecent_ports=tcp://[::1]:4002 rfc2217://lab-np1:4001\n"),
              std::string::npos)
        << text;
    const SettingsRead read_back = read();
    EXPECT_EQ(read_back.settings, lab);
    EXPECT_TRUE(read_back.warnings.empty());
}

TEST_F(SettingsFile, WriteLeavesOtherKeysAlone) {
    write("[settings]\nspeed=4800\nowner=lab 3\n[logger]\nquiet=true\n");
    // Of the keys in the file only speed belongs to the program, so 4800 gives way to 9600, while
    // the unknown key in the same group and the whole [logger] group stay.
    ASSERT_EQ(write_settings_file(path(), start_values()), 0);
    const std::string text = read_file(path());
    EXPECT_NE(text.find("\nowner=lab 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[logger]\nquiet=true\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nspeed=9600\n"), std::string::npos) << text;
}

TEST_F(SettingsFile, DamagedValuesTakeTheirStartValues) {
    write(
        "[settings]\ndata_bits=9\nparity=@Invalid()\nspeed=@ByteArray(19200)\nport=COM0\n"
        "no line of its own\nstop_bits\n");
    // @ByteArray(19200) is QSettings' spelling of a byte string and is unwrapped to 19200, whereas
    // @Invalid() is no parity and is warned about. The two lines without a "=" yield no value and
    // no warning, and reading goes on past them.
    const SettingsRead read_back = read();
    Settings expected = start_values();
    expected.speed = "19200";
    EXPECT_EQ(read_back.settings, expected);
    // The outer parentheses are needed: the preprocessor does not see braces, and would take the
    // commas in the list as separating further macro arguments. The warnings follow the reader's
    // order, so port comes first although it stands last in the file.
    EXPECT_EQ(keys_warned(read_back.warnings, path()),
              (std::vector<std::string>{"port", "data_bits", "parity"}));
}

// A file that cannot be read is one line on standard error, and the window starts as ever.
TEST_F(SettingsFile, UnreadableGivesTheStartValuesAndOneWarning) {
    std::filesystem::create_directories(path());  // a directory where the file should be
    const SettingsRead directory = read();
    EXPECT_EQ(directory.settings, start_values());
    EXPECT_EQ(directory.warnings,
              std::vector<std::string>{"sorvanta: " + path() +
                                       " cannot be read (Is a directory); the start values are "
                                       "used"});
}

TEST_F(SettingsFile, RefusedGivesTheStartValuesAndOneWarning) {
    write("[settings]\nspeed=4800\n");
    ::chmod(path().c_str(), 0);
    // Asks the system instead of trusting the mode just set, since for root the read would succeed
    // and the checks below would fail for no fault of the program.
    if (::access(path().c_str(), R_OK) == 0) {
        GTEST_SKIP() << "root reads a file whatever its mode";
    }
    const SettingsRead refused = read();
    EXPECT_EQ(refused.settings, start_values());
    ASSERT_EQ(refused.warnings.size(), 1u);
    EXPECT_NE(refused.warnings[0].find("(Permission denied)"), std::string::npos);
}

TEST_F(SettingsFile, SaveThatFailsSaysWhatToTellTheUser) {
    // The configuration directory's place is taken by a file.
    write_file(config.file("sorvanta"), "not a directory");
    // save_settings turns the errno value of the write into a message for the user and gives
    // nullopt on success. The 20 is ENOTDIR on Linux, from a path that leads through a plain file.
    EXPECT_EQ(save_settings(start_values(), path()),
              Message("Unable to save the settings to " + path() + ".  20"));

    // With the obstacle gone the same call succeeds, making the directory itself; a failed save
    // leaves nothing behind that blocks the next one.
    std::filesystem::remove(config.file("sorvanta"));
    EXPECT_EQ(save_settings(start_values(), path()), std::nullopt);
    EXPECT_EQ(read().settings, start_values());
}

// Files as the versions that wrote them through QSettings (Qt 6.4) wrote them, byte for byte.
struct Kept {
    // Labels the failures, since the tests run all of these in one loop.
    const char* name;
    Settings settings;
    std::string file;
};

// Pairs of settings and the exact bytes they had on disk. They are used both ways: the bytes must
// read back as the settings, and the settings must be written as the bytes plus the later keys.
std::vector<Kept> kept_before() {
    Settings lab = start_values();
    lab.data_directory = "/srv/lab/balance 2, north";
    lab.port = DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"};
    lab.speed = "19200";
    lab.line_format = {7, Parity::kOdd, 2, FlowControl::kXonXoff};
    lab.stamp_date_time = true;
    lab.stamp_milliseconds = true;
    lab.file_span = FileSpan::kHourly;
    // Gathers what forces quotes or escapes: comma, semicolon, double quotes, a backslash and a
    // tab. In the file the tab is spelled \t and the backslash is doubled.
    lab.comment = "Balance 3, room 12; \"north\" C:\\data\tx";
    Settings odd = start_values();
    odd.data_directory = "/data/a\\b";
    odd.port = ComPort{32767};
    // The leading blank puts this value in quotes in the file, as unquoted it would be trimmed
    // away on reading.
    odd.speed = " 9600";
    // A leading "@" marks a typed value in QSettings' format, so a text that begins with one is
    // written with it doubled. The blank at the end calls for quotes, and the other letters stand
    // in the file as UTF-8.
    odd.comment = "@Lab Grüße 測定 😀 ";
    Settings control = start_values();
    control.data_directory = "/data";
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The literal is split so that the "a" is not read as a further digit of \x01. The file has
    // the same trouble and solves it by writing that "a" as \x61.
    control.comment = std::string(
        "n\0l\x01"
        "a",
        5);
    // Raw strings, so the backslashes are the file's own. The keys are in order of name, and each
    // text ends with a line break; an editor that strips or reindents these lines breaks the
    // comparison.
    return {
        {"EveryKeyUnusual", lab,
         R"([settings]
comment="Balance 3, room 12; \"north\" C:\\data\tx"
data_bits=7
data_directory="/srv/lab/balance 2, north"
flow_control=xon_xoff
hourly_files=true
parity=odd
port=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0
speed=19200
stamp_date_time=true
stamp_milliseconds=true
stop_bits=2
)"},
        {"AtSignsBlanksAndUnicode", odd,
         R"([settings]
comment="@@Lab Grüße 測定 😀 "
data_bits=8
data_directory=/data/a\\b
flow_control=none
hourly_files=false
parity=none
port=COM32767
speed=" 9600"
stamp_date_time=false
stamp_milliseconds=false
stop_bits=1
)"},
        {"ControlCharacters", control,
         R"([settings]
comment=@String(n\0l\x1\x61)
data_bits=8
data_directory=/data
flow_control=none
hourly_files=false
parity=none
port=COM1
speed=9600
stamp_date_time=false
stamp_milliseconds=false
stop_bits=1
)"},
    };
}

TEST_F(SettingsFile, WrittenByTheVersionsBeforeReadsTheSame) {
    for (const Kept& k : kept_before()) {
        write(k.file);
        const SettingsRead read_back = read();
        // The keys these files do not know yet must come out as start values and without a
        // warning, or an update would greet its users with complaints.
        EXPECT_EQ(read_back.settings, k.settings) << k.name;
        EXPECT_TRUE(read_back.warnings.empty()) << k.name;
    }
}

// The bytes the versions before wrote, with the keys they did not know yet at their start
// values, each in its place by name.
std::string with_later_keys(std::string file) {
    // Looks for the key at the start of a line and inserts after that line break (at + 1), so the
    // new lines stand whole before the key. A text without the key is left as it is.
    const auto insert_before = [&file](std::string_view key, std::string_view lines) {
        const std::size_t at = file.find("\n" + std::string(key) + "=");
        if (at != std::string::npos) {
            file.insert(at + 1, lines);
        }
    };
    // line_end and the mqtt keys sort between hourly_files and parity, so one insertion covers
    // them. A key added to the program later needs its line here or in the call below, at its
    // place by name.
    insert_before("parity",
                  "line_end=cr\nmqtt_broker=\nmqtt_ca_file=\nmqtt_client_certificate=\n"
                  "mqtt_client_key=\nmqtt_credentials=\nmqtt_payload=line\nmqtt_qos=1\n"
                  "mqtt_topic=sorvanta/{host}/{port}\nmqtt_version=3.1.1\n");
    // These sort between port and speed. recent_ports would too, but it has no line here: with an
    // empty list the key is not written. An empty request is written as a pair of quotes, unlike
    // the empty mqtt values.
    insert_before("speed", "request=\"\"\nrequest_interval=1\nskip_lines=3\n");
    return file;
}

TEST_F(SettingsFile, WrittenByteForByteAsTheVersionsBefore) {
    for (const Kept& k : kept_before()) {
        // Clears the file of the round before, so that the first write makes a new one. The result
        // must be the same from three beginnings: no file, the program's own file, and one from an
        // earlier version.
        std::filesystem::remove(path());
        ASSERT_EQ(write_settings_file(path(), k.settings), 0) << k.name;
        EXPECT_EQ(read_file(path()), with_later_keys(k.file)) << k.name;
        // Written again over itself, and over what the versions before wrote: the same bytes.
        ASSERT_EQ(write_settings_file(path(), k.settings), 0) << k.name;
        EXPECT_EQ(read_file(path()), with_later_keys(k.file)) << k.name;
        write(k.file);
        ASSERT_EQ(write_settings_file(path(), k.settings), 0) << k.name;
        EXPECT_EQ(read_file(path()), with_later_keys(k.file)) << k.name;
    }
}

// A file of a version that knew fewer keys, as QSettings wrote it: the keys it lacks go in
// their place by name, as they did.
TEST_F(SettingsFile, KeysAnOlderFileLacksGoInByName) {
    write(
        "[logger]\nquiet=true\n\n[settings]\ncomment=Lab 3\ndata_directory=/srv/lab\n"
        "hourly_files=false\nport=COM6\nspeed=9600\nstamp_date_time=true\n"
        "stamp_milliseconds=false\n");
    // The expected result of reading the older file; its other keys, speed=9600 among them, equal
    // the start values.
    Settings older = start_values();
    older.comment = "Lab 3";
    older.data_directory = "/srv/lab";
    older.port = ComPort{6};
    older.stamp_date_time = true;
    EXPECT_EQ(read().settings, older);
    // Held in a variable because `lab` refers to an element of it; a reference into the temporary
    // result of kept_before() would dangle after the statement.
    const std::vector<Kept> before = kept_before();
    const Kept& lab = before.front();
    ASSERT_EQ(write_settings_file(path(), lab.settings), 0);
    // The new keys are merged among those already there and not added at the end, and the group
    // before stays first with its blank line.
    EXPECT_EQ(read_file(path()), "[logger]\nquiet=true\n\n" + with_later_keys(lab.file));
}

// Values not this program's own (a later version's request texts, a lab's notes) keep their
// commas and backslashes as written through a write; QSettings wrote "READ?,x" as "READ?, x".
TEST_F(SettingsFile, ValuesOfOthersKeepTheirCommasAndBackslashes) {
    write(
        "[logger]\nnote=balance 3, room 12\n\n[settings]\nask=SI\\r\\n\nquery=READ?,x\n"
        "speed=4800\n");
    // Only speed changes. Decoding and encoding the unknown values would alter them, for their
    // backslashes or commas would come back in another spelling, so the write must carry them over
    // as text.
    ASSERT_EQ(write_settings_file(path(), start_values()), 0);
    const std::string text = read_file(path());
    EXPECT_TRUE(text.starts_with("[logger]\nnote=balance 3, room 12\n\n[settings]\n")) << text;
    EXPECT_NE(text.find("\nquery=READ?,x\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nask=SI\\r\\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nspeed=9600\n"), std::string::npos) << text;
}

// Runs `call` on a thread of its own; a call that waits on the FIFO at `fifo` fails the test
// instead of hanging it (the FIFO is then opened from the other end, which lets it go).
template <class Call>
auto without_waiting(const std::string& fifo, Call call) {
    // launch::async forces a real thread; under the default policy the call might be deferred
    // until get(), and the wait below would never see it run.
    auto running = std::async(std::launch::async, call);
    // Returning early would not help against a hang: the future of std::async waits for its thread
    // when destroyed. The blocked call has to be released first.
    if (running.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "waited on " << fifo;
        // Opening a FIFO for both reading and writing does not wait for a partner on Linux, so
        // this thread cannot get stuck in turn.
        const int other_end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        auto result = running.get();
        ::close(other_end);
        return result;
    }
    return running.get();
}

TEST_F(SettingsFile, FifoIsNeitherReadNorWrittenOverAndNothingWaits) {
    std::filesystem::create_directories(config.file("sorvanta"));
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    // An ordinary open for reading would wait here until someone writes, which would hold up the
    // start of the program. The reader has to notice that the path is no regular file and report
    // EINVAL instead.
    const SettingsRead fifo = without_waiting(path(), [this] { return read(); });
    EXPECT_EQ(fifo.settings, start_values());
    EXPECT_EQ(fifo.warnings,
              std::vector<std::string>{"sorvanta: " + path() +
                                       " cannot be read (Invalid argument); the start values "
                                       "are used"});
    EXPECT_EQ(
        without_waiting(path(), [this] { return write_settings_file(path(), start_values()); }),
        EINVAL);
    // Replacing by rename would put a plain file where the FIFO was, so the refusal must come
    // before that step.
    EXPECT_TRUE(std::filesystem::is_fifo(path()));
}

TEST_F(SettingsFile, DirectoryIsNotWrittenOver) {
    std::filesystem::create_directories(path());
    // The same refusal as for the FIFO: whatever is at the path and is not a regular file stays,
    // and the caller gets EINVAL.
    EXPECT_EQ(write_settings_file(path(), start_values()), EINVAL);
    EXPECT_TRUE(std::filesystem::is_directory(path()));
}

TEST_F(SettingsFile, NoIniFileIsNotWrittenOver) {
    // The group's bracket is never closed, so the whole file is given up, unlike the stray lines
    // in DamagedValuesTakeTheirStartValues, which are passed over. Writing is refused as well, so
    // a slip made by hand does not cost the lab its file.
    write("[settings\nspeed=4800\n");
    EXPECT_EQ(read().warnings,
              std::vector<std::string>{"sorvanta: " + path() +
                                       " cannot be read (not an INI file); the start values "
                                       "are used"});
    EXPECT_EQ(write_settings_file(path(), start_values()), EINVAL);
    EXPECT_EQ(read_file(path()), "[settings\nspeed=4800\n");
}

// Written whole beside the old file and then put in its place: nothing else is left in the
// directory, a link there still leads to the file it led to, and the file keeps its mode.
TEST_F(SettingsFile, ReplacedWholeThroughALinkWithItsMode) {
    const std::string real = config.file("dotfiles/sorvanta.conf");
    std::filesystem::create_directories(config.file("dotfiles"));
    std::filesystem::create_directories(config.file("sorvanta"));
    write_file(real, "[settings]\nspeed=4800\n");
    // A mode other than the 0644 a new file gets under the common umask 022, so a mode that was
    // not carried over would show.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("../dotfiles/sorvanta.conf", path().c_str()), 0);
    ASSERT_EQ(write_settings_file(path(), start_values()), 0);
    // A rename onto path() itself would replace the link by a plain file and leave the real one
    // stale; the write has to follow the link and replace its target.
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
    EXPECT_NE(read_file(real).find("\nspeed=9600\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
    // directory_iterator gives no fixed order, which does no harm while one entry is expected;
    // sort the names before expecting more.
    const auto names = [](const std::string& directory) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    };
    // Both directories are checked, since a temporary file left behind could lie beside the link
    // or beside its target.
    EXPECT_EQ(names(config.file("dotfiles")), std::vector<std::string>{"sorvanta.conf"});
    EXPECT_EQ(names(config.file("sorvanta")), std::vector<std::string>{"sorvanta.conf"});
}

TEST_F(SettingsFile, NewFileHasTheModeTheUmaskLeaves) {
    // The umask belongs to the whole process, so it is put back straight after the write and
    // before ASSERT_EQ, which leaves the test on failure. 0666 without the bits of 027 gives 0640;
    // a temporary file made by mkstemp would have 0600 unless its mode were set.
    const mode_t before = ::umask(027);
    const int written = write_settings_file(path(), start_values());
    ::umask(before);
    ASSERT_EQ(written, 0);
    EXPECT_EQ(std::filesystem::status(path()).permissions(), std::filesystem::perms(0640));
}

TEST_F(SettingsFile, ReadOnlyFileIsNotReplaced) {
    write("[settings]\nspeed=4800\n");
    ::chmod(path().c_str(), 0444);
    if (::access(path().c_str(), W_OK) == 0) {
        GTEST_SKIP() << "root writes a file whatever its mode";
    }
    // A rename asks only for write permission on the directory, so it would succeed over a
    // read-only file. The write must check the file's own permission to honour the user's lock,
    // and report EACCES.
    EXPECT_EQ(write_settings_file(path(), start_values()), EACCES);
    EXPECT_EQ(read_file(path()), "[settings]\nspeed=4800\n");
}

}  // namespace
}  // namespace sorvanta::test
