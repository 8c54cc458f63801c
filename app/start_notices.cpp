// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_notices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "core/texts.h"

namespace sorvanta {

namespace fs = std::filesystem;

std::optional<Message> settings_notice(const SettingsRead& read, std::string_view path) {
    if (!read.unreadable.empty()) {
        return Message(text::settings_file_not_read(path),
                       text::settings_file_not_read_advice(read.unreadable));
    }
    if (read.unusable.empty()) {
        return std::nullopt;
    }
    std::string list;
    for (const UnusableSetting& value : read.unusable) {
        list += list.empty() ? "" : "\n";
        list += text::unusable_setting_line(value.key, value.value, value.expected, value.used);
    }
    return Message(text::settings_file_values_unused(path), list);
}

std::vector<std::string> rescue_files_not_named(const std::string& directory) {
    if (directory.empty()) {
        return {};
    }
    std::error_code error;
    std::set<std::string> present;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        if (name.starts_with("kept-") && name.ends_with(".txt") && entry.is_regular_file(kind)) {
            present.insert(name);
        }
    }
    if (present.empty()) {
        return {};
    }
    const fs::path list = fs::path(directory) / kNamedList;
    std::set<std::string> named;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        named.insert(line);
    }
    std::vector<std::string> news;
    for (const std::string& name : present) {  // the names sort by the moment in them
        if (!named.contains(name)) {
            news.push_back((fs::path(directory) / name).string());
        }
    }
    if (!news.empty()) {
        // Written afresh with the files there now, so names of files gone drop out; a list
        // that cannot be written only means the files are named again at the next start.
        const fs::path fresh = fs::path(directory) / (std::string(kNamedList) + ".new");
        {
            std::ofstream out(fresh, std::ios::trunc);
            for (const std::string& name : present) {
                out << name << '\n';
            }
        }
        fs::rename(fresh, list, error);
    }
    return news;
}

std::optional<Message> rescue_notice(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return std::nullopt;
    }
    std::string list;
    for (const std::string& path : paths) {
        list += "\n" + path;
    }
    return Message(std::string(text::kRecordsRescued),
                   text::records_rescued_advice(paths.size()) + "\n" + list);
}

}  // namespace sorvanta
