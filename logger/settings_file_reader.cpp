// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/settings_file_reader.h"

#include <sys/stat.h>

#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <system_error>

#include "acquisition/one_line.h"
#include "acquisition/texts.h"
#include "serial/port_names.h"

namespace sorvanta {

namespace {

// Reads an INI file over given start values and collects a warning for each value it cannot use,
// leaving the setting concerned as it was. Values that the command line also knows are passed
// through its reader one at a time, gathered in one set of options and applied together. The
// remaining keys are matched against short lists of exact words or numbers and written straight
// into the settings.
std::string bytes_of(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

std::string users_settings_file() {
    const std::string ports = ports_directory();  // <configuration directory>/ports
    if (ports.empty()) {
        return {};
    }
    // The last path component is swapped for the file name: /a/b/ports gives /a/b/sorvanta.conf.
    return ports.substr(0, ports.rfind('/')) + "/sorvanta.conf";
}

FileSettings read_settings_file_for_logger(const std::string& path, const kvtm37_def& start) {
    FileSettings read{start, {}};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A file that does not exist is no cause for a warning; other failures, such as a
        // directory on the way that may not be searched, are. Both return the start values.
        if (errno != ENOENT) {
            read.warnings.push_back(
                text::logger_settings_unreadable(path, std::generic_category().message(errno)));
        }
        return read;
    }
    QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("settings"));
    kvtm37_def& settings = read.settings;
    const auto value = [&ini](const char* key) -> std::optional<std::string> {
        const QVariant v = ini.value(QLatin1String(key));
        if (!v.isValid()) {
            return std::nullopt;
        }
        // QSettings splits an unquoted value at its commas into a string list. Joining the parts
        // gives one text again, though with a space after each comma: "a,b" comes back as "a, b".
        return bytes_of(v.typeId() == QMetaType::QStringList
                            ? v.toStringList().join(QStringLiteral(", "))
                            : v.toString());
    };
    const auto warn = [&](const char* key, const std::string& text) {
        read.warnings.push_back(
            text::logger_bad_value(path + ": " + key, text, text::kExpectsSettingValue));
    };
    // The options' own readers take the values the options and the file share.
    LoggerOptions options;
    for (const auto& [key, option] :
         {std::pair{"port", "--port"}, std::pair{"speed", "--speed"},
          std::pair{"flow_control", "--flow"}, std::pair{"data_directory", "--data-directory"}}) {
        if (const auto text = value(key)) {
            // The array imitates a command line of three arguments, with an empty program name in
            // front, so a speed in the file meets the same checks as one after --speed.
            const char* argv[] = {"", option, text->c_str()};
            const LoggerCommandLine one = read_logger_command_line(3, argv);
            // The reader answers a value it refuses with the exit action. Its own message is not
            // used; the warning names the file and the key instead.
            if (one.action == LoggerCommandLine::Action::exit) {
                warn(key, *text);
            } else {
                // Each pass fills in just what its own option gives, so the fields it leaves unset
                // must keep what earlier passes found.
                options.com_port = one.options.com_port ? one.options.com_port : options.com_port;
                options.port_device =
                    one.options.port_device ? one.options.port_device : options.port_device;
                options.speed = one.options.speed ? one.options.speed : options.speed;
                options.flow_control =
                    one.options.flow_control ? one.options.flow_control : options.flow_control;
                options.data_directory = one.options.data_directory ? one.options.data_directory
                                                                    : options.data_directory;
            }
        }
    }
    // Applied before the keys below, which then change single fields of the result.
    settings = with_options(settings, options);
    const auto number = [&](const char* key, int first, int second, int& into) {
        if (const auto text = value(key)) {
            // The text has to match exactly, so "07" or "8 bits" is warned about, and stoi sees
            // nothing but one of the two numbers.
            if (*text == std::to_string(first) || *text == std::to_string(second)) {
                into = std::stoi(*text);
            } else {
                warn(key, *text);
            }
        }
    };
    number("data_bits", 7, 8, settings.line_format.data_bits);
    number("stop_bits", 1, 2, settings.line_format.stop_bits);
    if (const auto text = value("parity")) {
        if (*text == "none" || *text == "even" || *text == "odd") {
            settings.line_format.parity = *text == "none"   ? Parity::kNone
                                          : *text == "even" ? Parity::kEven
                                                            : Parity::kOdd;
        } else {
            warn("parity", *text);
        }
    }
    // Just the lower-case words true and false count; "1" or "yes" gives a warning and set is not
    // called.
    const auto truth = [&](const char* key, auto&& set) {
        if (const auto text = value(key)) {
            if (*text == "true" || *text == "false") {
                set(*text == "true");
            } else {
                warn(key, *text);
            }
        }
    };
    truth("stamp_date_time", [&](bool on) { settings.flg_datetime = on; });
    truth("stamp_milliseconds", [&](bool on) { settings.flg_msec = on; });
    // An explicit false selects daily files, while a missing key keeps the span from the start
    // values.
    truth("hourly_files",
          [&](bool on) { settings.file_span = on ? FileSpan::kHourly : FileSpan::kDaily; });
    if (const auto text = value("comment")) {
        settings.file_comment = one_line(*text);
    }
    return read;
}

}  // namespace sorvanta
