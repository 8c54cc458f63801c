// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/one_line.h"
#include "core/regular_file.h"
#include "core/texts.h"
#include "core/utf8.h"
#include "core/whole_file.h"
#include "serial/port_names.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"

namespace sorvanta {

namespace {

// What stands at the settings file's name and is not a regular file (a FIFO, a device) is no
// settings file: it is neither read nor written over.
constexpr int kNotASettingsFile = EINVAL;

// The whole file, or the errno that kept it from being read (ENOENT: there is none).
struct FileBytes {
    std::string bytes;
    int error = 0;
};

// A file past the most a settings file holds: not read at all.
constexpr int kTooLarge = EFBIG;

FileBytes read_all(const std::string& path) {
    FileSystem& files = posix_file_system();
    RegularFile file = open_regular_file(files, path, O_RDONLY, 0, kNotASettingsFile);
    if (file.error != 0) {
        return {{}, file.error};
    }
    if (file.info.st_size > static_cast<off_t>(kSettingsFileMostBytes)) {
        return {{}, kTooLarge};
    }
    FileBytes read;
    char chunk[4096];
    while (true) {
        const ssize_t n =
            files.pread(file.fd.get(), chunk, sizeof chunk, static_cast<off_t>(read.bytes.size()));
        if (n > 0) {
            read.bytes.append(chunk, static_cast<std::size_t>(n));
            if (read.bytes.size() > kSettingsFileMostBytes) {  // it grew meanwhile
                return {{}, kTooLarge};
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            read.error = errno;
            break;
        }
    }
    return read;
}

// A value written by hand without quotes for a key whose text is its own (written_as_is) is
// taken as it stands, its backslashes, ';' and ',' included; only the blanks around it go.
std::string as_it_stands(std::string_view written) {
    const auto first = written.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = written.find_last_not_of(" \t");
    return std::string(written.substr(first, last - first + 1));
}

// The text of each key of the settings group, read as the versions before read it through
// QSettings. A path the program makes or opens (the data directory) written in bytes that are
// no UTF-8 would read with U+FFFD in their place, which names another path: it is left out, with
// a warning, and keeps its start value.
SettingsTexts texts_in(const ini::File& file, std::string_view path, const Settings& start,
                       SettingsRead& refused) {
    SettingsTexts texts;
    for (const auto& [key, written] : file.values(kSettingsGroup)) {
        if (key == settings_key::kDataDirectory && !is_utf8(written)) {
            const std::string used = texts_of(start).at(key);
            refused.warnings.push_back(text::unusable_setting(path, key, one_line(written),
                                                              text::kExpectedTextPath, used));
            refused.unusable.push_back(
                {key, one_line(written), std::string(text::kExpectedTextPath), used});
            continue;
        }
        const std::string value = as_it_stands(written);
        texts[key] =
            written_as_is(key) && !value.starts_with('"') ? value : ini::unquoted_text(written);
    }
    return texts;
}

// Each key of the settings group with its value, written as QSettings wrote it.
ini::File::Entries entries_of(const Settings& settings) {
    ini::File::Entries entries;
    for (const auto& [key, text] : texts_of(settings)) {
        std::string value = ini::quoted_text(text);
        // A text that is its own is always quoted, so that reading it back unquotes it.
        if (written_as_is(key) &&
            !(value.size() >= 2 && value.front() == '"' && value.back() == '"')) {
            value.insert(value.begin(), '"');
            value.push_back('"');
        }
        entries.emplace_back(key, std::move(value));
    }
    return entries;
}

}  // namespace

std::string settings_file_path() {
    const std::string config = config_directory();
    return config.empty() ? std::string() : config + "/sorvanta.conf";
}

SettingsRead read_settings_file(const std::string& path, const Settings& start) {
    const FileBytes file = read_all(path);
    if (file.error == ENOENT) {
        SettingsRead missing;
        missing.settings = start;
        missing.missing = true;
        return missing;
    }
    const auto refused = [&](std::string why) {
        SettingsRead read;
        read.settings = start;
        read.warnings.push_back(text::settings_file_unreadable(path, why));
        read.unreadable = std::move(why);
        return read;
    };
    if (file.error == kTooLarge) {
        return refused(text::settings_file_too_large(kSettingsFileMostBytes));
    }
    if (file.error != 0) {
        return refused(std::generic_category().message(file.error));
    }
    const ini::File ini = ini::File::parse(file.bytes);
    if (!ini.well_formed()) {
        return refused("not an INI file");
    }
    SettingsRead not_text;
    const SettingsTexts texts = texts_in(ini, path, start, not_text);
    SettingsRead read = settings_from_texts(texts, start, path);
    read.warnings.insert(read.warnings.end(), not_text.warnings.begin(), not_text.warnings.end());
    read.unusable.insert(read.unusable.end(), not_text.unusable.begin(), not_text.unusable.end());
    return read;
}

int write_settings_file(const std::string& path, const Settings& settings) {
    if (path.empty()) {
        return ENOENT;
    }
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) {
        return made.value();
    }
    const std::string target = write_target(path);
    const FileBytes existing = read_all(target);
    if (existing.error != 0 && existing.error != ENOENT) {
        return EINVAL;  // what is there cannot be read: it is not written over
    }
    ini::File file = ini::File::parse(existing.bytes);
    if (!file.well_formed()) {
        return EINVAL;  // what is there is no INI file: it is not written over
    }
    file.set_group(kSettingsGroup, entries_of(settings));
    return write_whole_file(posix_file_system(), target, file.bytes(), kNotASettingsFile);
}

std::optional<Message> save_settings(const Settings& settings, const std::string& path,
                                     const std::string& refused_at_start) {
    if (!refused_at_start.empty()) {
        return Message(text::settings_file_kept(path, refused_at_start));
    }
    if (const int failure = write_settings_file(path, settings); failure != 0) {
        return Message(text::settings_not_saved(path, failure));
    }
    return std::nullopt;
}

}  // namespace sorvanta
