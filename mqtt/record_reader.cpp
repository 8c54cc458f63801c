// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/record_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/regular_file.h"

namespace sorvanta {

namespace {

// As the logger opens data files: a link is not followed, nothing waits (open_regular_file),
// and what is not a regular file is no data file.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW;

// How every data file's header line starts.
constexpr std::string_view kHeaderStart = " Recive Data ,";
constexpr std::size_t kReadSize = std::size_t{64} * 1024;

bool digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool regular_file_at(int directory_fd, const char* name) {
    struct stat info {};
    return ::fstatat(directory_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

std::string joined(const std::string& directory, std::string_view name) {
    std::string path = directory;
    path += '/';
    path += name;
    return path;
}

}  // namespace

bool is_data_file_name(std::string_view name) {
    if (!name.ends_with(".txt")) {
        return false;
    }
    name.remove_suffix(4);
    if (name.size() == 8) {
        return digits(name);
    }
    return name.size() == 11 && name[8] == '_' && digits(name.substr(0, 8)) &&
           digits(name.substr(9));
}

std::vector<std::string> data_file_names(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return names;
    }
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_data_file_name(entry->d_name)) {
            continue;
        }
        // Data files are regular files, never links: the program writes none through a link.
        if (entry->d_type == DT_REG ||
            (entry->d_type == DT_UNKNOWN && regular_file_at(fd, entry->d_name))) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

DataPosition end_of_records(const std::string& directory) {
    const std::vector<std::string> names = data_file_names(directory);
    if (names.empty()) {
        return {};
    }
    DataPosition end{names.back(), 0};
    const RegularFile file =
        open_regular_file(posix_file_system(), joined(directory, end.file), kReadFlags, 0, ENXIO);
    if (file.error != 0) {
        return end;
    }
    const int fd = file.fd.get();
    const struct stat& info = file.info;
    if (info.st_size > 0) {
        // Back from the end to the last line end: an unended line after it is a record still
        // being written, which belongs to what comes from now on.
        char chunk[4096];
        auto at = static_cast<std::uint64_t>(info.st_size);
        while (at > 0) {
            const std::uint64_t size = std::min<std::uint64_t>(at, sizeof chunk);
            at -= size;
            const ssize_t got = ::pread(fd, chunk, size, static_cast<off_t>(at));
            if (got != static_cast<ssize_t>(size)) {
                break;
            }
            const void* found = ::memrchr(chunk, '\n', size);
            if (found != nullptr) {
                end.offset =
                    at + static_cast<std::uint64_t>(static_cast<const char*>(found) - chunk) + 1;
                break;
            }
        }
    }
    return end;
}

RecordReader::RecordReader(std::string directory, DataPosition from)
    : directory_(std::move(directory)), position_(std::move(from)) {
    buffer_.resize(kReadSize);
}

RecordReader::~RecordReader() {
    close_file();
}

std::string RecordReader::file_path() const {
    return joined(directory_, position_.file);
}

DataPosition RecordReader::position() const {
    if (fd_ < 0) {
        return position_;
    }
    return {position_.file, buffer_offset_ + start_};
}

void RecordReader::close_file() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    start_ = end_ = 0;
}

std::string RecordReader::later_file() const {
    const auto later = std::upper_bound(names_.begin(), names_.end(), position_.file);
    return later == names_.end() ? std::string() : *later;
}

bool RecordReader::open_file() {
    // The position's own file, or else the first after it (its file was removed).
    auto it = std::lower_bound(names_.begin(), names_.end(), position_.file);
    for (; it != names_.end(); ++it) {
        const bool same = *it == position_.file;
        RegularFile file =
            open_regular_file(posix_file_system(), joined(directory_, *it), kReadFlags, 0, ENXIO);
        if (file.error == ENOENT || file.error == ENXIO || file.error == EISDIR) {
            continue;  // gone since the directory was read, or no data file
        }
        if (file.error != 0) {
            return false;  // unreadable for now: tried again at the next look
        }
        const struct stat& info = file.info;
        std::uint64_t offset = same ? position_.offset : 0;
        // A file shorter than the position is another file by the same name: all of it is new.
        if (offset > static_cast<std::uint64_t>(info.st_size)) {
            offset = 0;
        }
        fd_ = file.fd.release();
        position_ = {*it, offset};
        buffer_offset_ = offset;
        start_ = end_ = 0;
        at_top_ = offset == 0;
        return true;
    }
    return false;
}

std::size_t RecordReader::fill() {
    if (start_ > 0 && start_ == end_) {
        buffer_offset_ += start_;
        start_ = end_ = 0;
    }
    if (end_ == buffer_.size()) {
        if (start_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            buffer_offset_ += start_;
            end_ -= start_;
            start_ = 0;
        } else if (buffer_.size() < kMostLine) {
            buffer_.resize(std::min(buffer_.size() * 2, kMostLine));
        } else {
            return 0;
        }
    }
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer_.data() + end_, buffer_.size() - end_,
                                    static_cast<off_t>(buffer_offset_ + end_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return 0;
        }
        end_ += static_cast<std::size_t>(got);
        return static_cast<std::size_t>(got);
    }
}

FileRecord RecordReader::take(std::size_t length, std::size_t skip) {
    FileRecord record;
    std::size_t text_length = length;
    if (text_length > 0 && buffer_[start_ + text_length - 1] == '\r') {
        --text_length;
    }
    record.text = std::string_view(buffer_.data() + start_, text_length);
    record.offset = buffer_offset_ + start_;
    start_ += length + skip;
    record.next = buffer_offset_ + start_;
    return record;
}

std::optional<FileRecord> RecordReader::next() {
    at_end_ = false;
    for (;;) {
        if (fd_ < 0) {
            if (!look_again_) {
                at_end_ = true;
                return std::nullopt;
            }
            look_again_ = false;
            names_ = data_file_names(directory_);
            if (!open_file()) {
                at_end_ = true;
                return std::nullopt;
            }
        }
        const char* from = buffer_.data() + start_;
        if (const void* found = std::memchr(from, '\n', end_ - start_)) {
            const FileRecord record =
                take(static_cast<std::size_t>(static_cast<const char*>(found) - from), 1);
            if (at_top_ && record.text.starts_with(kHeaderStart)) {
                continue;
            }
            at_top_ = false;
            return record;
        }
        if (end_ - start_ >= kMostLine) {
            at_top_ = false;
            return take(kMostLine, 0);  // a line no record is this long: passed on in parts
        }
        if (fill() > 0) {
            continue;
        }
        // The file holds no more ended lines. A later file means this one is done with.
        std::string later = later_file();
        if (later.empty() && look_again_) {
            look_again_ = false;
            names_ = data_file_names(directory_);
            later = later_file();
        }
        if (later.empty()) {
            at_end_ = true;
            return std::nullopt;
        }
        if (end_ > start_) {
            const bool header =
                at_top_ &&
                std::string_view(buffer_.data() + start_, end_ - start_).starts_with(kHeaderStart);
            const FileRecord record = take(end_ - start_, 0);
            if (!header) {
                at_top_ = false;
                return record;
            }
        }
        close_file();
        position_ = {later, 0};
        if (!open_file()) {
            look_again_ = true;  // unreadable for now, or gone: the next read looks again
            return std::nullopt;
        }
    }
}

}  // namespace sorvanta
