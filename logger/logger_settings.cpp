// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/texts.h"
#include "settings/data_directory.h"
#include "settings/settings_file.h"

namespace sorvanta {

namespace {

// 0 when the file can be opened for reading and is a file, else why not (an errno).
int unreadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    }
    ::close(fd);
    return error;
}

// Makes the directory and its missing parents; empty when it is there afterwards, else why not.
std::string make_directory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(dir, error);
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
    if (options.settings_file) {
        if (const int error = unreadable(file); error != 0) {
            start.lines.push_back(
                text::logger_settings_unreadable(file, std::generic_category().message(error)));
            return start;
        }
    }
    Settings settings;
    if (!file.empty() && sources.read_file) {
        SettingsRead read = sources.read_file(file, settings);
        settings = std::move(read.settings);
        start.lines = std::move(read.warnings);
    }
    settings = with_options(std::move(settings), options);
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

SettingsSources users_settings_sources() {
    return {settings_file_path(), read_settings_file, program_data_directory};
}

}  // namespace sorvanta
