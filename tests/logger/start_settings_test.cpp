// SPDX-License-Identifier: GPL-3.0-or-later
// What the logger starts with: the start values, the settings file over them, the options over
// that, and the two reasons it cannot start at all.
#include "logger/logger_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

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
                    return SettingsRead{gives, warnings};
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

TEST_F(LoggerStartSettings, AFileNamedThatCannotBeReadStopsTheStart) {
    const std::string missing = dir.file("missing.conf");
    const LoggerStart start = logger_start(options_with_settings(missing), files.sources("", ""));
    EXPECT_FALSE(start.settings);
    EXPECT_EQ(start.lines,
              std::vector<std::string>{"sorvanta-logger: the settings file " + missing +
                                       " cannot be read: No such file or directory"});
    EXPECT_TRUE(files.read_path.empty());

    const LoggerStart directory =
        logger_start(options_with_settings(dir.path()), files.sources("", ""));
    EXPECT_FALSE(directory.settings);
    EXPECT_EQ(directory.lines,
              std::vector<std::string>{"sorvanta-logger: the settings file " + dir.path() +
                                       " cannot be read: Is a directory"});
}

TEST_F(LoggerStartSettings, ADataDirectoryThatCannotBeMadeStopsTheStart) {
    test::write_file(dir.file("plain-file"), "");
    for (const std::string& data : {dir.file("plain-file"), dir.file("plain-file/below")}) {
        SCOPED_TRACE(data);
        LoggerOptions options;
        options.data_directory = data;
        const LoggerStart start = logger_start(options, files.sources("", ""));
        EXPECT_FALSE(start.settings);
        ASSERT_EQ(start.lines.size(), 1U);
        EXPECT_TRUE(start.lines[0].starts_with("sorvanta-logger: the data directory " + data +
                                               " cannot be made: "))
            << start.lines[0];
    }
}

}  // namespace
}  // namespace sorvanta
