// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_fill.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "acquisition/data_files.h"
#include "core/regular_file.h"
#include "trend/stamp_parse.h"

namespace sorvanta {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;  // 1 MiB a read
// A block and the longest record the logger writes (1 MiB of line and its stamp) fit.
constexpr std::size_t kBufferBytes = std::size_t{2} << 20;
constexpr std::string_view kHeaderStart = " Recive Data ,";
// As the logger opens data files: a link is not followed, a FIFO does not hold the reader
// (open_regular_file never waits), and what is not a regular file is told as ENXIO.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW;
constexpr int kNotADataFile = ENXIO;

// A data file opened for reading, and its size then: where the reading ends.
struct DayFile {
    FileDescriptor fd;
    std::uint64_t size = 0;
    std::string name;
};

// Sorts each line of the files and puts the values in the history.
class LineTaker {
  public:
    LineTaker(const FillRequest& request, TrendHistory& history, FillResult& result)
        : request_(request), history_(history), result_(result) {}

    void take(std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.starts_with(kHeaderStart)) {
            ++result_.headers;
            return;
        }
        const std::optional<StampedLine> stamped = parse_stamped_line(line);
        if (!stamped) {
            ++result_.unstamped;
            return;
        }
        if (day_of(stamped->time) != request_.day) {
            ++result_.other_day;
            return;
        }
        const std::optional<Reading> reading = read_value(stamped->rest, request_.values);
        if (!reading) {
            ++result_.without_value;
            return;
        }
        if (!history_.push(stamped->time, reading->value)) {
            ++result_.other_day;  // the history has moved on to a later day
            return;
        }
        ++result_.values;
        if (result_.unit != reading->unit) {
            result_.unit = reading->unit;
        }
    }

  private:
    const FillRequest& request_;
    TrendHistory& history_;
    FillResult& result_;
};

std::optional<DayFile> open_day_file(FileSystem& files, const std::string& directory,
                                     const std::string& name, FillResult& result) {
    RegularFile file =
        open_regular_file(files, data_file_path(directory, name), kReadFlags, 0, kNotADataFile);
    if (file.error != 0) {
        if (file.error != ENOENT) {  // a file of the day that is not there is no failure
            result.error = file.error;
            result.skipped = name;
        }
        return std::nullopt;
    }
    return DayFile{std::move(file.fd), static_cast<std::uint64_t>(file.info.st_size), name};
}

// Reads one file up to its size at the start, in blocks; false when cancelled. `done` counts
// the bytes of all files for the progress.
bool read_day_file(FileSystem& files, const DayFile& file, char* buffer, LineTaker& lines,
                   const FillHooks& hooks, std::uint64_t& done, std::uint64_t total,
                   FillResult& result) {
    const std::uint64_t limit = file.size;
    std::uint64_t base = 0;  // the file's offset of buffer[0], where a line starts
    std::size_t filled = 0;
    bool skipping = false;  // the rest of a line too long for the buffer
    const std::uint64_t done_before = done;
    while (limit > 0) {
        if (hooks.cancelled && hooks.cancelled()) {
            return false;
        }
        const std::size_t want = std::min(kBlockBytes, kBufferBytes - filled);
        ssize_t got = 0;
        do {
            got = files.pread(file.fd.get(), buffer + filled, want,
                              static_cast<off_t>(base + filled));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            result.error = errno;
            result.skipped = file.name;
            break;
        }
        if (got == 0) {  // a last line without a line end
            if (!skipping && filled > 0 && base < limit) {
                lines.take(std::string_view(buffer, filled));
            }
            break;
        }
        result.bytes += static_cast<std::uint64_t>(got);
        filled += static_cast<std::size_t>(got);

        std::size_t at = 0;
        // A line that begins at or after the size the file had is not this reading's.
        while (base + at < limit) {
            const void* end = std::memchr(buffer + at, '\n', filled - at);
            if (end == nullptr) {
                break;
            }
            const std::size_t line_end =
                static_cast<std::size_t>(static_cast<const char*>(end) - buffer);
            if (skipping) {
                skipping = false;
            } else {
                lines.take(std::string_view(buffer + at, line_end - at));
            }
            at = line_end + 1;
        }
        if (at == 0 && filled == kBufferBytes) {
            // No line end in the whole buffer: its values are taken from what fits.
            if (!skipping) {
                lines.take(std::string_view(buffer, filled));
            }
            skipping = true;
            at = filled;
        }
        done = done_before + std::min(base + at, limit);
        if (hooks.progress) {
            hooks.progress(done, total);
        }
        if (base + at >= limit) {
            break;
        }
        std::memmove(buffer, buffer + at, filled - at);
        base += at;
        filled -= at;
    }
    done = done_before + limit;
    return true;
}

}  // namespace

std::vector<std::string> day_data_file_names(const CalendarDay& day) {
    std::vector<std::string> names;
    LocalTime at{day.year, day.month, day.day, 0, 0, 0, 0};
    names.push_back(data_file_name(at, FileSpan::kDaily));
    for (std::uint16_t hour = 0; hour < 24; ++hour) {
        at.hour = hour;
        names.push_back(data_file_name(at, FileSpan::kHourly));
    }
    return names;
}

FillResult fill_from_data_files(const FillRequest& request, TrendHistory& history,
                                const FillHooks& hooks, FileSystem& files) {
    FillResult result;
    std::vector<DayFile> day_files;
    std::uint64_t total = 0;
    for (const std::string& name : day_data_file_names(request.day)) {
        if (auto file = open_day_file(files, request.directory, name, result)) {
            total += file->size;
            day_files.push_back(std::move(*file));
        }
    }

    const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    LineTaker lines(request, history, result);
    std::uint64_t done = 0;
    for (DayFile& file : day_files) {
        if (!result.cancelled) {
            result.cancelled =
                !read_day_file(files, file, buffer.get(), lines, hooks, done, total, result);
            ++result.files;
        }
        static_cast<void>(file.fd.close());
    }
    if (hooks.progress && !result.cancelled) {
        hooks.progress(total, total);
    }
    return result;
}

}  // namespace sorvanta
