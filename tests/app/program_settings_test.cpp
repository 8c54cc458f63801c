// SPDX-License-Identifier: GPL-3.0-or-later
// The settings kept between runs, through the program as main() wires it: read at start,
// written at the Setting window's Close, and shown on status panel 2.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "app/main_program.h"
#include "core/one_line.h"
#include "settings/settings_file.h"
#include "settings/start_settings.h"
#include "tests/support/case_name.h"
#include "tests/support/print_settings.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/widget_lookup.h"
#include "ui/main_window_handlers.h"
#include "ui/settings_window.h"
#include "ui/status_panels.h"
#include "ui/twips.h"

namespace sorvanta::test {
namespace {

namespace fs = std::filesystem;

// The program over a configuration directory of the test's own, with its data directory in a
// temporary one.
class ProgramSettings : public ::testing::Test {
  protected:
    ProgramSettings() { start.data_directory = data.path(); }

    // Lies under the directory that XDG_CONFIG_HOME names for as long as the fixture lives.
    [[nodiscard]] std::string file() const { return config.file("sorvanta/sorvanta.conf"); }
    // Puts a settings file in place before a start. The directory has to be made first, as the
    // temporary one begins without it.
    void write(const std::string& text) {
        fs::create_directories(config.file("sorvanta"));
        write_file(file(), text);
    }

    // Looks the label up by its object name, so number 2 asks for "SB1_panel2". The temporary
    // string lives until the call has returned.
    static QLabel* panel(const MainProgram& program, int number) {
        return find_control<QLabel>(program.window, ("SB1_panel" + std::to_string(number)).c_str());
    }

    // Opens the Setting window, lets choose run on it, and presses its Close.
    template <typename Choose>
    static void set_in_settings_window(MainProgram& program, Choose choose) {
        QTest::mouseClick(find_control<QPushButton>(program.window, "Command2"), Qt::LeftButton);
        SettingsWindow* settings = program.window.settings_window();
        ASSERT_NE(settings, nullptr);
        choose(*settings);
        QTest::mouseClick(find_control<QPushButton>(*settings, "Command1"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        until_quiet();
    }

    // Picks an entry by its text, so the order of the list may change. The check comes first
    // because findText() gives -1 for a missing entry, and setting that index would clear the
    // choice instead of failing.
    static void choose(QComboBox* box, const char* shown) {
        const int index = box->findText(QString::fromLatin1(shown));
        ASSERT_GE(index, 0) << shown;
        box->setCurrentIndex(index);
    }

    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    TempDir data;
    Settings start;
};

TEST_F(ProgramSettings, CloseWritesTheFileTheNextStartReads) {
    {
        MainProgram program(start);
        program.window.show();
        EXPECT_FALSE(file_exists(file()));  // nothing is written before a Close
        set_in_settings_window(program, [](SettingsWindow& settings) {
            choose(find_control<QComboBox>(settings, "cmb3"), "7");
            choose(find_control<QComboBox>(settings, "cmb4"), "Even");
            choose(find_control<QComboBox>(settings, "cmb6"), "RTS/CTS");
            auto* speed = find_control<QComboBox>(settings, "cmb2");
            speed->setEditText(QStringLiteral("115200"));
        });
        EXPECT_EQ(program.session.settings().line_format,
                  (LineFormat{7, Parity::kEven, 1, FlowControl::kRtsCts}));
    }
    const std::string text = read_file(file());
    EXPECT_NE(text.find("\nspeed=115200\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndata_bits=7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nparity=even\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nflow_control=rts_cts\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ndata_directory=" + data.path() + "\n"), std::string::npos) << text;

    const Settings next = start_settings(true);
    EXPECT_EQ(next.speed, "115200");
    EXPECT_EQ(next.line_format, (LineFormat{7, Parity::kEven, 1, FlowControl::kRtsCts}));
    EXPECT_EQ(next.data_directory, data.path());
}

// --default-settings: the file is neither read nor touched until a Close writes it.
TEST_F(ProgramSettings, DefaultSettingsLeaveTheFileAloneUntilClose) {
    const std::string lab = "[settings]\nspeed=4800\nstamp_date_time=true\n";
    write(lab);
    Settings defaults = start_settings(false);
    EXPECT_EQ(defaults.speed, "9600");
    EXPECT_FALSE(defaults.stamp_date_time);
    EXPECT_FALSE(defaults.data_directory.empty());
    EXPECT_EQ(start_settings(true).speed, "4800");

    defaults.data_directory = data.path();
    MainProgram program(defaults);
    program.window.show();
    until_quiet();
    EXPECT_EQ(read_file(file()), lab);
    set_in_settings_window(program, [](SettingsWindow&) {});
    EXPECT_NE(read_file(file()).find("\nspeed=9600\n"), std::string::npos);
}

TEST_F(ProgramSettings, UnusableValuesAreToldOnStandardError) {
    write("[settings]\ndata_bits=9\nspeed=4800\nflow_control=sometimes\n");
    testing::internal::CaptureStderr();
    const Settings read = start_settings(true);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.speed, "4800");
    EXPECT_EQ(read.line_format, LineFormat{});
    EXPECT_EQ(told, "sorvanta: " + file() +
                        ": data_bits \"9\" is not 5, 6, 7 or 8; the start value 8 is used\n"
                        "sorvanta: " +
                        file() +
                        ": flow_control \"sometimes\" is not none, rts_cts or xon_xoff; the "
                        "start value none is used\n");
}

// Settings files a hostile hand made, over the window's start and the Setting window's Close:
// one refused as a whole at start (what stands there is no settings file) is never written
// over, and Close says so; a value refused at start keeps its start value, with a line that
// names its key, and Close writes the file with the values in use.
struct HostileFile {
    const char* name;
    void (*make)(const std::string& path);
    const char* refused;  // why the whole file is refused; nullptr when it is read
    const char* key;      // the key the line at start names, for a file that is read
};

void PrintTo(const HostileFile& c, std::ostream* os) {
    *os << c.name;
}

const HostileFile kHostileFiles[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     "Invalid argument", nullptr},
    {"Directory", [](const std::string& path) { fs::create_directories(path); }, "Is a directory",
     nullptr},
    {"TwoMiB",
     [](const std::string& path) {
         write_file(path, "[settings]\nspeed=4800\ncomment=" +
                              std::string(std::size_t{2} << 20, 'x') + "\n");
     },
     "larger than 1 MiB", nullptr},
    {"LongValue",
     [](const std::string& path) {
         write_file(path, "[settings]\nspeed=" + std::string(5000, '9') + "\n");
     },
     nullptr, "speed"},
    {"LongComment",
     [](const std::string& path) {
         write_file(path, "[settings]\ncomment=" + std::string(3000, 'c') + "\n");
     },
     nullptr, "comment"},
    {"DirectoryNotUtf8",
     [](const std::string& path) { write_file(path, "[settings]\ndata_directory=/srv/\xFF\n"); },
     nullptr, "data_directory"},
    {"DirectoryRelative",
     [](const std::string& path) { write_file(path, "[settings]\ndata_directory=lab/data\n"); },
     nullptr, "data_directory"},
};

class HostileSettingsFile : public ProgramSettings,
                            public testing::WithParamInterface<HostileFile> {};

TEST_P(HostileSettingsFile, IsNeverWrittenOverWhenRefusedAtStart) {
    const HostileFile& c = GetParam();
    fs::create_directories(config.file("sorvanta"));
    c.make(file());
    const std::string before = fs::is_regular_file(file()) ? read_file(file()) : std::string();

    testing::internal::CaptureStderr();
    SettingsRead read = read_start_settings(true);
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string start_dir = read.settings.data_directory;
    EXPECT_EQ(read.unreadable, c.refused != nullptr ? c.refused : "");
    if (c.refused != nullptr) {
        EXPECT_EQ(told, "sorvanta: " + file() + " cannot be read (" + c.refused +
                            "); the start values are used\n");
    } else {
        EXPECT_TRUE(told.starts_with("sorvanta: " + file() + ": " + c.key + " ")) << told;
        EXPECT_LT(told.size(), file().size() + 300) << told;
    }
    EXPECT_EQ(read.settings.speed, "9600");
    EXPECT_LE(read.settings.comment.size(), kMostCommentBytes);

    MainProgram program(read.settings);
    program.settings_file_refused = read.unreadable;
    program.window.show();
    set_in_settings_window(program, [](SettingsWindow&) {});
    const QList<QMessageBox*> boxes =
        program.window.findChildren<QMessageBox*>(QStringLiteral("message_box"));

    if (c.refused != nullptr) {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.front()->text().toStdString(),
                  "The settings are not saved: " + file() + " could not be read at start (" +
                      c.refused + "), so it is left as it is.");
        EXPECT_EQ(fs::is_fifo(file()), std::string_view(c.name) == "Fifo");
        EXPECT_EQ(fs::is_directory(file()), std::string_view(c.name) == "Directory");
        if (fs::is_regular_file(file())) {
            EXPECT_EQ(read_file(file()), before);
        }
        return;
    }
    EXPECT_TRUE(boxes.isEmpty());
    const std::string written = read_file(file());
    EXPECT_NE(written.find("\nspeed=9600\n"), std::string::npos);
    EXPECT_NE(written.find("\ndata_directory=" + start_dir + "\n"), std::string::npos) << written;
    const std::string comment = written.substr(written.find("comment="));
    EXPECT_LE(comment.find('\n'), std::string("comment=").size() + kMostCommentBytes);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSettingsFile, testing::ValuesIn(kHostileFiles),
                         case_name<HostileFile>);

// A device path in the file is that device chosen in the port list: it gets a COM number.
TEST_F(ProgramSettings, DevicePathGetsAComNumberAtStart) {
    const std::string adapter = config.file("by-id/usb-Lab_Balance_0042-if00-port0");
    Settings settings = start;
    settings.port = DevicePath{adapter};
    MainProgram program(settings);
    program.window.show();
    until_quiet();
    EXPECT_EQ(program.session.settings().port, PortLocation{ComPort{6}});
    EXPECT_EQ(fs::read_symlink(config.file("sorvanta/ports/com6")), adapter);
    EXPECT_EQ(panel(program, 2)->text(), QStringLiteral("COM6/9600"));
}

// Panel 2 reads as ever for 8N1 and adds the format otherwise, taking the room it needs from
// panel 1; the phase and the clock keep their places. The flow control is in its tooltip.
TEST_F(ProgramSettings, PortPanelShowsTheLineFormat) {
    MainProgram program(start);
    program.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window));
    until_quiet();
    QLabel* port = panel(program, 2);
    const QRect phase = panel(program, 3)->geometry();
    const QRect clock = panel(program, 4)->geometry();
    EXPECT_EQ(port->text(), QStringLiteral("COM1/9600"));
    EXPECT_EQ(port->toolTip(), QStringLiteral("Flow control: None"));
    EXPECT_EQ(port->width(), px(1200));
    EXPECT_EQ(panel(program, 1)->width(), px(4200));

    set_in_settings_window(program, [](SettingsWindow& settings) {
        choose(find_control<QComboBox>(settings, "cmb2"), "921600");
        choose(find_control<QComboBox>(settings, "cmb3"), "7");
        choose(find_control<QComboBox>(settings, "cmb4"), "Even");
        choose(find_control<QComboBox>(settings, "cmb6"), "XON/XOFF");
    });
    EXPECT_EQ(port->text(), QStringLiteral("COM1/921600 7E1"));
    EXPECT_EQ(port->toolTip(), QStringLiteral("Flow control: XON/XOFF"));
    EXPECT_GE(port->contentsRect().width(), port->fontMetrics().horizontalAdvance(port->text()));
    EXPECT_GT(port->width(), px(1200));
    EXPECT_EQ(panel(program, 1)->geometry().right() + 1, port->x());
    EXPECT_EQ(port->geometry().right() + 1, phase.x());
    EXPECT_EQ(panel(program, 3)->geometry(), phase);
    EXPECT_EQ(panel(program, 4)->geometry(), clock);

    set_in_settings_window(program, [](SettingsWindow& settings) {
        choose(find_control<QComboBox>(settings, "cmb2"), "9600");
        choose(find_control<QComboBox>(settings, "cmb3"), "8");
        choose(find_control<QComboBox>(settings, "cmb4"), "None");
        choose(find_control<QComboBox>(settings, "cmb6"), "RTS/CTS");
    });
    EXPECT_EQ(port->text(), QStringLiteral("COM1/9600"));
    EXPECT_EQ(port->toolTip(), QStringLiteral("Flow control: RTS/CTS"));
    EXPECT_EQ(port->width(), px(1200));
    EXPECT_EQ(panel(program, 1)->width(), px(4200));
}

// Panel 2 for each kind of port: a device server by its short address, with the speed and the
// format for RFC 2217 and alone for a plain TCP stream (whose line is the server's to set up),
// cut short from the left when long; the tooltip holds the whole address.
TEST(PortPanel, NamesThePortAndHowItsLineIsSetUp) {
    struct Case {
        const char* name;
        PortLocation port;
        LineFormat format;
        const char* text;
        const char* tip;
    } cases[] = {
        {"ComPort", ComPort{1}, {}, "COM1/19200", "Flow control: None"},
        {"Rfc2217",
         NetworkAddress{"rfc2217", "lab-np1", 4001},
         {7, Parity::kEven, 1},
         "lab-np1:4001/19200 7E1",
         "rfc2217://lab-np1:4001\nFlow control: None"},
        {"Rfc2217Ipv6",
         NetworkAddress{"rfc2217", "::1", 4001},
         {},
         "[::1]:4001/19200",
         "rfc2217://[::1]:4001\nFlow control: None"},
        {"Tcp",
         NetworkAddress{"tcp", "lab-np1", 4001},
         {7, Parity::kEven, 1},
         "lab-np1:4001",
         "tcp://lab-np1:4001"},
        {"LongName",
         NetworkAddress{"tcp", "instrument-server-17.north.lab.example", 4001},
         {},
         "\xE2\x80\xA6"
         "r-17.north.lab.example:4001",
         "tcp://instrument-server-17.north.lab.example:4001"},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.port = c.port;
        settings.speed = "19200";
        settings.line_format = c.format;
        EXPECT_EQ(port_panel_text(settings), c.text) << c.name;
        EXPECT_EQ(port_panel_tip(settings), c.tip) << c.name;
    }
}

// A device server from the settings file: panel 2 shows it, the port list offers the ones used
// before, and a Close writes the one chosen first among them.
TEST_F(ProgramSettings, NetworkPortsComeFromTheFileAndGoBackToIt) {
    write(
        "[settings]\nport=rfc2217://127.0.0.1:4001\nspeed=19200\ndata_bits=7\nparity=even\n"
        "recent_ports=rfc2217://127.0.0.1:4001 tcp://[::1]:4002\ndata_directory=" +
        data.path() + "\n");
    MainProgram program(start_settings(true));
    program.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window));
    until_quiet();
    EXPECT_EQ(panel(program, 2)->text(), QStringLiteral("127.0.0.1:4001/19200 7E1"));

    set_in_settings_window(program, [](SettingsWindow& settings) {
        auto* box = find_control<QComboBox>(settings, "cmb1");
        EXPECT_EQ(box->currentText(), QStringLiteral("rfc2217://127.0.0.1:4001"));
        EXPECT_EQ(box->itemText(5), QStringLiteral("rfc2217://127.0.0.1:4001"));
        EXPECT_EQ(box->itemText(6), QStringLiteral("tcp://[::1]:4002"));
        choose(box, "tcp://[::1]:4002");
    });
    EXPECT_EQ(panel(program, 2)->text(), QStringLiteral("[::1]:4002"));
    const std::string text = read_file(file());
    EXPECT_NE(text.find("\nport=tcp://[::1]:4002\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nrecent_ports=tcp://[::1]:4002 rfc2217://127.0.0.1:4001\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace sorvanta::test
