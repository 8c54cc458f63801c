// SPDX-License-Identifier: GPL-3.0-or-later
// What the logger starts with: the start values, the settings file over them, the options over
// that, and the two reasons it cannot start at all.
#include "logger/logger_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/one_line.h"
#include "settings/settings_file.h"
#include "tests/support/case_name.h"

#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

// A settings file reader that gives what the test says, and notes what it was asked.
struct FakeFiles {
    std::string read_path;
    Settings gives;
    std::vector<std::string> warnings;

    SettingsSources sources(std::string default_file, std::string default_dir) {
        return {std::move(default_file),
                [this](const std::string& path, const Settings&) {
                    read_path = path;
                    SettingsRead read;
                    read.settings = gives;
                    read.warnings = warnings;
                    return read;
                },
                [default_dir] { return default_dir; }};
    }
};

LoggerOptions options_with_settings(const std::string& path) {
    LoggerOptions options;
    options.settings_file = path;
    return options;
}

class LoggerStartSettings : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so directories made by one are not there for
    // the next.
    test::TempDir dir;
    FakeFiles files;
};

TEST_F(LoggerStartSettings, TheWindowsFileOverTheStartValuesWithItsWarnings) {
    files.gives.port = ComPort{4};
    files.gives.data_directory = dir.file("from-file");
    files.warnings = {"a value that could not be used"};
    const LoggerStart start = logger_start({}, files.sources(dir.file("sorvanta.conf"), "/unused"));
    ASSERT_TRUE(start.settings);
    EXPECT_EQ(files.read_path, dir.file("sorvanta.conf"));
    EXPECT_EQ(start.settings->port, PortLocation{ComPort{4}});
    EXPECT_EQ(start.lines, files.warnings);
    // Made, as the first record would otherwise fail on it.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("from-file")));
}

TEST_F(LoggerStartSettings, OptionsWinOverTheFile) {
    files.gives.port = ComPort{4};
    files.gives.data_directory = dir.file("from-file");
    LoggerOptions options;
    options.port = ComPort{9};
    options.data_directory = dir.file("from/the/command/line");
    const LoggerStart start = logger_start(options, files.sources("", "/unused"));
    ASSERT_TRUE(start.settings);
    EXPECT_EQ(start.settings->port, PortLocation{ComPort{9}});
    EXPECT_EQ(start.settings->data_directory, dir.file("from/the/command/line"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("from/the/command/line")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("from-file")));
}

TEST_F(LoggerStartSettings, NoDirectoryGivenIsTheWindowsAtStart) {
    const LoggerStart start = logger_start({}, files.sources("", dir.file("program")));
    ASSERT_TRUE(start.settings);
    EXPECT_EQ(start.settings->data_directory, dir.file("program"));
}

// The comment of --comment is kept to the bound of the settings file's: it goes into the header
// of every new data file.
TEST_F(LoggerStartSettings, ALongCommentIsCutWithALine) {
    LoggerOptions options;
    options.comment = std::string(1022, 'c') + "\xE6\xB8\xAC";
    options.data_directory = dir.file("data");
    const LoggerStart start = logger_start(options, files.sources("", ""));
    ASSERT_TRUE(start.settings);
    EXPECT_EQ(start.settings->comment, std::string(1022, 'c'));
    EXPECT_EQ(start.lines, std::vector<std::string>{
                               "sorvanta-logger: --comment is longer than 1024 bytes; its first "
                               "1022 are used, cut at the end of a character"});
}

TEST_F(LoggerStartSettings, AFileNamedThatCannotBeReadStopsTheStart) {
    const SettingsSources real{"", read_settings_file, [] { return std::string(); }};
    const std::string missing = dir.file("missing.conf");
    const LoggerStart start = logger_start(options_with_settings(missing), real);
    EXPECT_FALSE(start.settings);
    EXPECT_EQ(start.lines,
              std::vector<std::string>{"sorvanta-logger: the settings file " + missing +
                                       " cannot be read: No such file or directory"});

    const LoggerStart directory = logger_start(options_with_settings(dir.path()), real);
    EXPECT_FALSE(directory.settings);
    EXPECT_EQ(directory.lines,
              std::vector<std::string>{"sorvanta-logger: the settings file " + dir.path() +
                                       " cannot be read: Is a directory"});
}

// Settings files a hostile hand made, read by the logger's start as the file --settings names
// and as the window's own file: what stands there and is no settings file stops a start it was
// named for and gives the start values otherwise; a value past its bound, or no path the
// program can use, keeps its start value with a line that names the key; each line stays short.
struct HostileFile {
    const char* name;
    void (*make)(const std::string& path);
    const char* refused;  // why the whole file is refused; nullptr when it is read
    // What the line about it says after the file's name, given the data directory at start.
    std::string (*line)(const std::string& start_dir);
};

void PrintTo(const HostileFile& c, std::ostream* os) {
    *os << c.name;
}

void settings_text(const std::string& path, const std::string& lines) {
    test::write_file(path, "[settings]\n" + lines);
}

const HostileFile kHostileFiles[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     "Invalid argument",
     [](const std::string&) {
         return std::string(" cannot be read (Invalid argument); the start values are used");
     }},
    {"Directory", [](const std::string& path) { std::filesystem::create_directories(path); },
     "Is a directory",
     [](const std::string&) {
         return std::string(" cannot be read (Is a directory); the start values are used");
     }},
    {"TwoMiB",
     [](const std::string& path) {
         settings_text(path, "comment=" + std::string(std::size_t{2} << 20, 'x') + "\n");
     },
     "larger than 1 MiB",
     [](const std::string&) {
         return std::string(" cannot be read (larger than 1 MiB); the start values are used");
     }},
    // Quoted by its first 200 bytes.
    {"LongValue",
     [](const std::string& path) {
         settings_text(path, "port=/dev/" + std::string(5000, 'x') + "\nspeed=4800\n");
     },
     nullptr,
     [](const std::string&) {
         return ": port \"/dev/" + std::string(195, 'x') +
                "...\" is longer than 4096 bytes; the start value COM1 is used";
     }},
    // Cut before the character that would end past the bound.
    {"LongComment",
     [](const std::string& path) {
         settings_text(path, "comment=" + std::string(1023, 'c') + "\xC3\xA9 and more\n");
     },
     nullptr,
     [](const std::string&) {
         return std::string(
             ": comment is longer than 1024 bytes; its first 1023 are used, cut at the end of a "
             "character");
     }},
    {"DirectoryNotUtf8",
     [](const std::string& path) { settings_text(path, "data_directory=/srv/lab\xFF\xFE\n"); },
     nullptr,
     [](const std::string& start_dir) {
         return ": data_directory \"/srv/lab\\xFF\\xFE\" is not a path in UTF-8; the start value " +
                start_dir + " is used";
     }},
    {"DirectoryRelative",
     [](const std::string& path) { settings_text(path, "data_directory=lab/data\n"); }, nullptr,
     [](const std::string& start_dir) {
         return ": data_directory \"lab/data\" is not an absolute path; the start value " +
                start_dir + " is used";
     }},
};

class HostileSettingsAtLoggerStart : public testing::TestWithParam<HostileFile> {
  protected:
    HostileSettingsAtLoggerStart() { GetParam().make(file); }

    test::TempDir dir;
    const std::string file = dir.file("sorvanta.conf");
    // The data directory the logger goes to when nothing else gives one.
    const std::string start_dir = dir.file("start");
    const SettingsSources sources{"", read_settings_file, [this] { return start_dir; }};
};

TEST_P(HostileSettingsAtLoggerStart, NamedStopsOnlyWhenTheWholeFileIsRefused) {
    const HostileFile& c = GetParam();
    const LoggerStart start = logger_start(options_with_settings(file), sources);
    if (c.refused != nullptr) {
        EXPECT_FALSE(start.settings);
        EXPECT_EQ(start.lines, std::vector<std::string>{"sorvanta-logger: the settings file " +
                                                        file + " cannot be read: " + c.refused});
        return;
    }
    ASSERT_TRUE(start.settings);
    EXPECT_EQ(start.lines, std::vector<std::string>{"sorvanta: " + file + c.line(start_dir)});
    EXPECT_EQ(start.settings->port, PortLocation{ComPort{1}});
    EXPECT_EQ(start.settings->data_directory, start_dir);
    EXPECT_LE(start.settings->comment.size(), kMostCommentBytes);
}

TEST_P(HostileSettingsAtLoggerStart, AsTheWindowsOwnFileGivesTheStartValuesWithALine) {
    const HostileFile& c = GetParam();
    const SettingsSources own{file, read_settings_file, [this] { return start_dir; }};
    const LoggerStart start = logger_start({}, own);
    ASSERT_TRUE(start.settings);
    EXPECT_EQ(start.lines, std::vector<std::string>{"sorvanta: " + file + c.line(start_dir)});
    EXPECT_LT(start.lines.front().size(), file.size() + 300);
    EXPECT_EQ(start.settings->port, PortLocation{ComPort{1}});
    EXPECT_EQ(start.settings->data_directory, start_dir);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSettingsAtLoggerStart, testing::ValuesIn(kHostileFiles),
                         test::case_name<HostileFile>);

TEST_F(LoggerStartSettings, ADataDirectoryThatCannotBeMadeStopsTheStart) {
    test::write_file(dir.file("plain-file"), "");
    // In the first case the path itself is a regular file, in the second its parent is. Both fail
    // for root as well, which a permission check would not.
    for (const std::string& data : {dir.file("plain-file"), dir.file("plain-file/below")}) {
        SCOPED_TRACE(data);
        LoggerOptions options;
        options.data_directory = data;
        const LoggerStart start = logger_start(options, files.sources("", ""));
        EXPECT_FALSE(start.settings);
        // Must hold before lines[0] is used.
        ASSERT_EQ(start.lines.size(), 1U);
        // Only the start of the line is compared, as the system's reason after it can differ
        // between the two cases.
        EXPECT_TRUE(start.lines[0].starts_with("sorvanta-logger: the data directory " + data +
                                               " cannot be made: "))
            << start.lines[0];
    }
}

}  // namespace
}  // namespace sorvanta
