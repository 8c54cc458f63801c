// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/texts.h"
#include "serial/port_names.h"

namespace sorvanta {

namespace {

QString shown(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytes_of(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The whole file, or the errno that kept it from being read (ENOENT: there is none).
struct FileBytes {
    std::string bytes;
    int error = 0;
};

FileBytes read_all(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {{}, errno};
    }
    FileBytes file;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        file.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    char chunk[4096];
    while (file.error == 0) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            file.bytes.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            file.error = errno;
        }
    }
    ::close(fd);
    return file;
}

// The value of key in the group as the file spells it: the text after "=" on its line, the
// last such line winning as it does for QSettings.
std::optional<std::string_view> raw_value(std::string_view file, std::string_view group,
                                          std::string_view key) {
    std::optional<std::string_view> found;
    bool in_group = false;
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        const std::string_view line = trimmed(file.substr(0, end));
        file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
        if (line.starts_with('[')) {
            in_group = line == "[" + std::string(group) + "]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (in_group && equals != std::string_view::npos &&
            trimmed(line.substr(0, equals)) == key) {
            found = trimmed(line.substr(equals + 1));
        }
    }
    return found;
}

// An unquoted comma makes QSettings read a value as a list of its trimmed parts. The text
// meant is the line as written, when it is plain (nothing quoted or escaped) and splits into
// those very parts; otherwise the parts joined back as a comma and a space.
std::string joined_back(const QStringList& parts, std::optional<std::string_view> raw) {
    if (raw && raw->find_first_of("\"\\;") == std::string_view::npos) {
        QStringList split = shown(*raw).split(QLatin1Char(','));
        for (QString& part : split) {
            part = part.trimmed();
        }
        if (split == parts) {
            return std::string(*raw);
        }
    }
    return bytes_of(parts.join(QStringLiteral(", ")));
}

// QSettings quotes a value only where it must, and a value written_as_is reads back as it stands
// unless it is quoted: each such value in the group is put in double quotes, inside which
// QSettings's escapes hold as before. The file is replaced whole, as QSettings replaces it.
int quote_as_is_values(const std::string& path, std::string_view group) {
    const FileBytes file = read_all(path);
    if (file.error != 0) {
        return file.error;
    }
    std::string quoted;
    quoted.reserve(file.bytes.size() + 8);
    bool in_group = false;
    bool changed = false;
    std::string_view rest = file.bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::size_t taken = end == std::string_view::npos ? rest.size() : end + 1;
        std::string_view line = rest.substr(0, taken);
        rest.remove_prefix(taken);
        const std::string_view bare = trimmed(line);
        const std::size_t equals = line.find('=');
        if (bare.starts_with('[')) {
            in_group = bare == "[" + std::string(group) + "]";
        } else if (in_group && equals != std::string_view::npos &&
                   written_as_is(trimmed(line.substr(0, equals)))) {
            const std::string_view value = trimmed(line.substr(equals + 1));
            if (!value.starts_with('"')) {
                quoted.append(line.substr(0, equals + 1));
                quoted += '"';
                quoted.append(value);
                quoted += "\"\n";
                changed = true;
                continue;
            }
        }
        quoted.append(line);
    }
    if (!changed) {
        return 0;
    }
    QSaveFile save(QString::fromStdString(path));
    if (!save.open(QIODevice::WriteOnly) ||
        save.write(quoted.data(), static_cast<qint64>(quoted.size())) !=
            static_cast<qint64>(quoted.size()) ||
        !save.commit()) {
        return EIO;
    }
    return 0;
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
        return {
            start,
            {text::settings_file_unreadable(path, std::generic_category().message(file.error))}};
    }
    QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        return {start, {text::settings_file_unreadable(path, "not an INI file")}};
    }
    SettingsTexts texts;
    ini.beginGroup(shown(kSettingsGroup));
    for (const QString& name : ini.childKeys()) {
        const QVariant value = ini.value(name);
        const std::string key = bytes_of(name);
        const auto raw = raw_value(file.bytes, kSettingsGroup, key);
        if (written_as_is(key) && raw && !raw->starts_with('"')) {
            texts[key] = std::string(*raw);  // its backslashes, ';' and ',' are its own
        } else if (value.typeId() == QMetaType::QStringList) {
            texts[key] = joined_back(value.toStringList(), raw);
        } else {
            texts[key] = bytes_of(value.toString());
        }
    }
    ini.endGroup();
    return settings_from_texts(texts, start, path);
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
    QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        return EINVAL;  // what is there is no INI file: it is not written over
    }
    ini.beginGroup(shown(kSettingsGroup));
    for (const auto& [key, value] : texts_of(settings)) {
        ini.setValue(shown(key), shown(value));
    }
    ini.endGroup();
    ini.sync();
    if (ini.status() == QSettings::NoError) {
        return quote_as_is_values(path, kSettingsGroup);
    }
    // QSettings tells no reason; the directory refusing new files is the usual one.
    return ::access(dir.c_str(), W_OK) != 0 ? errno : EACCES;
}

std::optional<Message> save_settings(const Settings& settings, const std::string& path) {
    if (const int failure = write_settings_file(path, settings); failure != 0) {
        return Message(text::settings_not_saved(path, failure));
    }
    return std::nullopt;
}

}  // namespace sorvanta
