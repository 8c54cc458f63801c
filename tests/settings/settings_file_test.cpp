// SPDX-License-Identifier: GPL-3.0-or-later
// The settings kept between runs: each key's text, the file as a lab writes it by hand or as the
// program writes it, and files that are damaged or cannot be read.
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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

constexpr const char* kFile = "/etc/sorvanta/lab.conf";

Settings start_values() {
    Settings start;
    start.data_directory = "/home/lab/data";
    return start;
}

// Warnings name their key as `<file>: <key> "`.
std::vector<std::string> keys_warned(const std::vector<std::string>& warnings,
                                     const std::string& file = kFile) {
    std::vector<std::string> keys;
    const std::string lead = "sorvanta: " + file + ": ";
    for (const std::string& warning : warnings) {
        EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
        if (warning.starts_with(lead)) {
            const std::string rest = warning.substr(lead.size());
            keys.push_back(rest.substr(0, rest.find(' ')));
        } else {
            keys.push_back("?" + warning);
        }
    }
    return keys;
}

struct KeyCase {
    const char* name;
    SettingsTexts texts;
    void (*expect)(Settings& settings);  // what the texts change in the start values
    std::vector<std::string> warned;       // keys warned about, in order
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SettingsKeys, GiveTheirValueOrTheStartValueWithAWarning) {
    const KeyCase& c = GetParam();
    Settings expected = start_values();
    c.expect(expected);
    const SettingsRead read = settings_from_texts(c.texts, start_values(), kFile);
    EXPECT_EQ(read.settings, expected);
    EXPECT_EQ(keys_warned(read.warnings), c.warned);
}

void unchanged(Settings&) {}

const KeyCase kKeyCases[] = {
    {"NoKeys", {}, unchanged, {}},
    {"UnknownKeyLeftAlone", {{"colour", "blue"}}, unchanged, {}},
    {"PortComSix", {{"port", "COM6"}}, [](Settings& s) { s.port = ComPort{6}; }, {}},
    {"PortBareNumber", {{"port", "6"}}, [](Settings& s) { s.port = ComPort{6}; }, {}},
    {"PortLowerCase", {{"port", "com12"}}, [](Settings& s) { s.port = ComPort{12}; }, {}},
    {"PortDevicePath",
     {{"port", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"}},
     [](Settings& s) {
         s.port = DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"};
     },
     {}},
    {"PortZero", {{"port", "COM0"}}, unchanged, {"port"}},
    {"PortPastTheLast", {{"port", "COM32768"}}, unchanged, {"port"}},
    {"PortWithoutNumber", {{"port", "COMx"}}, unchanged, {"port"}},
    {"PortSigned", {{"port", "-3"}}, unchanged, {"port"}},
    {"PortRelativeDevice", {{"port", "ttyUSB0"}}, unchanged, {"port"}},
    {"PortEmpty", {{"port", ""}}, unchanged, {"port"}},
    // The speed is kept as the speed box keeps it; a text that is no speed fails at START.
    {"SpeedFast", {{"speed", "115200"}}, [](Settings& s) { s.speed = "115200"; }, {}},
    {"SpeedNoSpeedKept", {{"speed", "abc"}}, [](Settings& s) { s.speed = "abc"; }, {}},
    {"DataBitsSeven", {{"data_bits", "7"}}, [](Settings& s) { s.line_format.data_bits = 7; }, {}},
    {"DataBitsNine", {{"data_bits", "9"}}, unchanged, {"data_bits"}},
    {"DataBitsFive", {{"data_bits", "5"}}, unchanged, {"data_bits"}},
    {"ParityEven",
     {{"parity", "even"}},
     [](Settings& s) { s.line_format.parity = Parity::kEven; },
     {}},
    {"ParityOddCapital",
     {{"parity", "Odd"}},
     [](Settings& s) { s.line_format.parity = Parity::kOdd; },
     {}},
    {"ParityMark", {{"parity", "mark"}}, unchanged, {"parity"}},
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
      {"comment", "kept"}},
     [](Settings& s) { s.comment = "kept"; },
     {"port", "data_bits", "parity", "stop_bits", "flow_control", "stamp_date_time",
      "stamp_milliseconds", "hourly_files", "data_directory"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsKeys, ::testing::ValuesIn(kKeyCases), case_name<KeyCase>);

TEST(SettingsKeysWarning, SaysWhatTheValueMustBeAndWhatIsUsed) {
    const SettingsRead read = settings_from_texts({{"data_bits", "9"}}, start_values(), kFile);
    EXPECT_EQ(read.warnings,
              std::vector<std::string>{"sorvanta: /etc/sorvanta/lab.conf: data_bits \"9\" is not 7 "
                                       "or 8; the start value 8 is used"});
}

TEST(SettingsKeysRoundTrip, EverySettingComesBackAsItWent) {
    Settings lab;
    lab.data_directory = "/srv/lab/balance 2";
    lab.port = ComPort{12};
    lab.speed = "19200";
    lab.line_format = {7, Parity::kOdd, 2, FlowControl::kXonXoff};
    lab.stamp_date_time = true;
    lab.stamp_milliseconds = true;
    lab.comment = "Balance, room 3; \"north\"";
    lab.file_span = FileSpan::kHourly;
    lab.mqtt.broker = "mqtt://[::1]:1884";
    lab.mqtt.topic = "lab 3/{port}";
    lab.mqtt.payload = PayloadForm::kJson;
    lab.mqtt.credentials = "/home/lab/.config/sorvanta/mqtt, login";
    Settings by_device = lab;
    by_device.port = DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"};
    for (const Settings& settings : {start_values(), lab, by_device}) {
        const SettingsRead read = settings_from_texts(texts_of(settings), start_values(), kFile);
        EXPECT_EQ(read.settings, settings);
        EXPECT_TRUE(read.warnings.empty());
    }
    EXPECT_EQ(texts_of(lab).at("port"), "COM12");
    EXPECT_EQ(texts_of(by_device).at("port"),
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0");
}

// The file in a configuration directory of the test's own.
class SettingsFile : public ::testing::Test {
  protected:
    [[nodiscard]] std::string path() const { return config.file("sorvanta/sorvanta.conf"); }
    void write(const std::string& text) {
        std::filesystem::create_directories(config.file("sorvanta"));
        write_file(path(), text);
    }
    [[nodiscard]] SettingsRead read() const { return read_settings_file(path(), start_values()); }

    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
};

TEST_F(SettingsFile, LivesInTheConfigurationDirectory) {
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
    Settings expected = start_values();
    expected.port = DevicePath{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3-if00-port0"};
    expected.line_format = {7, Parity::kEven, 1, FlowControl::kNone};
    expected.stamp_date_time = true;
    expected.data_directory = "/srv/lab/balance";
    expected.comment = "Balance 3, room 12";
    EXPECT_EQ(read_back.settings, expected);
}

// QSettings reads an unquoted comma as a list of trimmed parts; the comment is the text as
// written.
TEST_F(SettingsFile, CommentWithAnUnquotedCommaIsReadWhole) {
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
    lab.speed = "abc";
    lab.line_format = {7, Parity::kEven, 2, FlowControl::kRtsCts};
    lab.stamp_date_time = true;
    lab.comment = "Balance 3, room 12 測定";
    lab.file_span = FileSpan::kHourly;
    lab.data_directory = config.file("gone");
    ASSERT_EQ(write_settings_file(path(), lab), 0);  // the directory is made

    const std::string text = read_file(path());
    EXPECT_TRUE(text.starts_with("[settings]\n")) << text;
    EXPECT_NE(text.find("\nport=COM6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nparity=even\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nflow_control=rts_cts\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nstamp_date_time=true\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncomment=\"Balance 3, room 12 測定\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmqtt_broker=mqtt://broker.lab:1883\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmqtt_qos=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmqtt_version=3.1.1\n"), std::string::npos) << text;

    const SettingsRead read_back = read();
    EXPECT_EQ(read_back.settings, lab);
    EXPECT_TRUE(read_back.warnings.empty());
}

// Groups and keys of others (a lab's notes for the logger) outlive a write.
TEST_F(SettingsFile, WriteLeavesOtherKeysAlone) {
    write("[settings]\nspeed=4800\nowner=lab 3\n[logger]\nquiet=true\n");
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
    const SettingsRead read_back = read();
    Settings expected = start_values();
    expected.speed = "19200";
    EXPECT_EQ(read_back.settings, expected);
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
    EXPECT_EQ(save_settings(start_values(), path()),
              Message("Unable to save the settings to " + path() + ".  20"));

    std::filesystem::remove(config.file("sorvanta"));
    EXPECT_EQ(save_settings(start_values(), path()), std::nullopt);
    EXPECT_EQ(read().settings, start_values());
}

}  // namespace
}  // namespace sorvanta::test
