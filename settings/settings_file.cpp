// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/regular_file.h"
#include "core/texts.h"
#include "serial/port_names.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"

namespace sorvanta {

namespace {

// What stands at the settings file's name and is not a regular file (a FIFO, a device) is no
// settings file: it is neither read nor written over.
constexpr int kNotASettingsFile = EINVAL;

// The whole file and its mode, or the errno that kept it from being read (ENOENT: there is
// none).
struct FileBytes {
    std::string bytes;
    mode_t mode = 0;
    int error = 0;
};

FileBytes read_all(const std::string& path) {
    FileSystem& files = posix_file_system();
    RegularFile file = open_regular_file(files, path, O_RDONLY, 0, kNotASettingsFile);
    if (file.error != 0) {
        return {{}, 0, file.error};
    }
    FileBytes read{{}, file.info.st_mode, 0};
    char chunk[4096];
    while (true) {
        const ssize_t n =
            files.pread(file.fd.get(), chunk, sizeof chunk, static_cast<off_t>(read.bytes.size()));
        if (n > 0) {
            read.bytes.append(chunk, static_cast<std::size_t>(n));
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
// QSettings.
SettingsTexts texts_in(const ini::File& file) {
    SettingsTexts texts;
    for (const auto& [key, written] : file.values(kSettingsGroup)) {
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

// Where a write to path goes: the file a symbolic link there leads to, through at most 127
// links, as QSettings wrote it (the link stays); path itself when there is no link or too
// many.
std::string write_target(const std::string& path) {
    std::filesystem::path at = path;
    for (int links = 0; links < 127; ++links) {
        struct stat info {};
        std::error_code failed;
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return at.string();
        }
        const std::filesystem::path target = std::filesystem::read_symlink(at, failed);
        if (failed) {
            return at.string();
        }
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    }
    return path;
}

// A name beside path that no file has yet: path, '.' and six letters or digits.
std::string temporary_name(const std::string& path) {
    constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        auto mix = static_cast<unsigned long long>(
                       std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<unsigned long long>(::getpid()) << 32);
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
        }
    }
    std::string name = path + '.';
    for (const unsigned char byte : random) {
        name += kLetters[byte % kLetters.size()];
    }
    return name;
}

// Replaces the file at path whole with bytes, so a reader never sees half of it: a new file
// beside it, on the disk before it takes the name. It keeps the permissions of the one it
// replaces; a new one has those the umask leaves, and its owner may always read and write it.
// 0, or the errno of the step that failed.
int replace_file(const std::string& path, std::string_view bytes, std::optional<mode_t> kept) {
    std::string temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temporary = temporary_name(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (fd < 0) {
        return EEXIST;
    }
    FileDescriptor file(posix_file_system(), fd);
    int failure = 0;
    for (std::size_t written = 0; failure == 0 && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            failure = errno;
        }
    }
    struct stat made {};
    if (failure == 0 && !kept && ::fstat(fd, &made) != 0) {
        failure = errno;
    }
    const mode_t mode = kept ? (*kept & 0777) : (made.st_mode & 0777) | S_IRUSR | S_IWUSR;
    if (failure == 0 && (kept || mode != (made.st_mode & 0777)) && ::fchmod(fd, mode) != 0) {
        failure = errno;
    }
    if (failure == 0 && ::fdatasync(fd) != 0) {
        failure = errno;
    }
    if (const int closed = file.close(); failure == 0) {
        failure = closed;
    }
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
    }
    return failure;
}

}  // namespace

std::string settings_file_path() {
    const std::string config = config_directory();
    return config.empty() ? std::string() : config + "/sorvanta.conf";
}

SettingsRead read_settings_file(const std::string& path, const Settings& start) {
    const FileBytes file = read_all(path);
    if (file.error == ENOENT) {
        return {start, {}};
    }
    if (file.error != 0) {
        const std::string why = std::generic_category().message(file.error);
        return {start, {text::settings_file_unreadable(path, why)}, {}, why};
    }
    const ini::File ini = ini::File::parse(file.bytes);
    if (!ini.well_formed()) {
        return {start,
                {text::settings_file_unreadable(path, "not an INI file")},
                {},
                "not an INI file"};
    }
    return settings_from_texts(texts_in(ini), start, path);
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
    const bool exists = existing.error == 0;
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        // A file made read-only is left as it is; the directory refusing it is the usual reason.
        return ::access(dir.c_str(), W_OK) != 0 ? errno : EACCES;
    }
    file.set_group(kSettingsGroup, entries_of(settings));
    return replace_file(target, file.bytes(),
                        exists ? std::optional<mode_t>(existing.mode) : std::nullopt);
}

std::optional<Message> save_settings(const Settings& settings, const std::string& path) {
    if (const int failure = write_settings_file(path, settings); failure != 0) {
        return Message(text::settings_not_saved(path, failure));
    }
    return std::nullopt;
}

}  // namespace sorvanta
