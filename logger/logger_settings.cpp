// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_settings.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/one_line.h"
#include "core/texts.h"
#include "settings/data_directory.h"
#include "settings/settings_file.h"

namespace sorvanta {

namespace {

// Makes the directory and its missing parents; empty when it is there afterwards, else why not.
std::string make_directory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(dir, error);
    // is_directory reuses the same error code, so the second test of it keeps a failure of that
    // check from being replaced by "not a directory".
    if (!error && !fs::is_directory(dir, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    return error ? error.message() : std::string();
}

}  // namespace

LoggerStart logger_start(const LoggerOptions& options, const SettingsSources& sources) {
    LoggerStart start;
    const std::string file = options.settings_file.value_or(sources.default_file);
    start.settings_file = file;
    // The start values with the data directory the run would go to without the file, so that a
    // value of the file that cannot be used names the one used instead.
    Settings settings;
    if (options.data_directory) {
        settings.data_directory = *options.data_directory;
    } else if (sources.default_data_directory) {
        settings.data_directory = sources.default_data_directory();
    }
    if (!file.empty() && sources.read_file) {
        SettingsRead read = sources.read_file(file, settings);
        // The file --settings names is the one meant: without it there is nothing to start with.
        if (options.settings_file && (read.missing || !read.unreadable.empty())) {
            start.lines.push_back(text::logger_settings_unreadable(
                file, read.missing ? std::generic_category().message(ENOENT) : read.unreadable));
            return start;
        }
        settings = std::move(read.settings);
        start.lines = std::move(read.warnings);
    }
    settings = with_options(std::move(settings), options);
    if (options.comment && one_line(*options.comment).size() > settings.comment.size()) {
        start.lines.push_back(text::logger_comment_cut(settings.comment.size()));
    }
    if (settings.data_directory.empty() && sources.default_data_directory) {
        settings.data_directory = sources.default_data_directory();
    }
    if (const std::string why = make_directory(settings.data_directory); !why.empty()) {
        start.lines.push_back(text::logger_no_data_directory(settings.data_directory, why));
        return start;
    }
    start.settings = std::move(settings);
    return start;
}

// Just the path is worked out here; the two functions are handed over uncalled, and logger_start
// calls the directory one when save_path is still empty.
SettingsSources users_settings_sources() {
    return {settings_file_path(), read_settings_file, program_data_directory};
}

}  // namespace sorvanta
