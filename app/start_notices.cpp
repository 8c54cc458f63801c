// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_notices.h"

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/file_system.h"
#include "core/regular_file.h"
#include "core/texts.h"
#include "core/whole_file.h"

namespace sorvanta {

namespace fs = std::filesystem;

namespace {

// What stands at the list's name and is not a regular file (a FIFO, a device) is no list: it is
// neither read, nor waited on, nor written over.
constexpr int kNoList = EINVAL;
constexpr mode_t kListMode = 0600;  // beside the rescue files, the user's alone
// Far more than the names of every rescue file a directory holds.
constexpr std::size_t kMostListBytes = std::size_t{1} << 20;

// The lines of the file at path; none when it cannot be read.
std::set<std::string> lines_of(const std::string& path) {
    FileSystem& files = posix_file_system();
    const RegularFile file = open_regular_file(files, path, O_RDONLY, 0, kNoList);
    std::string text;
    char chunk[4096];
    while (file.error == 0 && text.size() <= kMostListBytes) {
        const ssize_t n =
            files.pread(file.fd.get(), chunk, sizeof chunk, static_cast<off_t>(text.size()));
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    std::set<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.insert(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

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
    const std::set<std::string> named = lines_of(list.string());
    std::vector<std::string> news;
    for (const std::string& name : present) {  // the names sort by the moment in them
        if (!named.contains(name)) {
            news.push_back((fs::path(directory) / name).string());
        }
    }
    if (!news.empty()) {
        // Written afresh with the files there now, so names of files gone drop out; a list
        // that cannot be written only means the files are named again at the next start.
        std::string lines;
        for (const std::string& name : present) {
            lines += name + '\n';
        }
        static_cast<void>(
            write_whole_file(posix_file_system(), list.string(), lines, kNoList, kListMode));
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
