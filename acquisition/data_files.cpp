// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/data_files.h"

#include <cerrno>
#include <cstdio>

#include "core/digits.h"
#include "core/texts.h"

namespace sorvanta {

namespace {

// What a file that ends in `last` lacks before a record can start on a line of its own: nothing
// when it is empty or ends a line; LF after a lone CR; CR LF after anything else, such as a
// long record that the kernel had written only in part when the program was killed.
std::string_view missing_line_end(std::string_view last) {
    if (last.empty() || last.back() == '\n') {
        return {};
    }
    return last.back() == '\r' ? "\n" : "\r\n";
}
}  // namespace

bool same_data_file(const LocalTime& a, const LocalTime& b, FileSpan span) {
    return a.year == b.year && a.month == b.month && a.day == b.day &&
           (span == FileSpan::kDaily || a.hour == b.hour);
}

std::string data_file_name(const LocalTime& t, FileSpan span) {
    std::string name;
    name.reserve(16);
    append_digits(name, t.year, 4);
    append_digits(name, t.month, 2);
    append_digits(name, t.day, 2);
    if (span == FileSpan::kHourly) {
        name += '_';
        append_digits(name, t.hour, 2);
    }
    name += ".txt";
    return name;
}

std::string data_file_path(const std::string& data_directory, const std::string& name) {
    std::string path;
    path.reserve(data_directory.size() + 1 + name.size());
    path += data_directory;
    path += '/';
    path += name;
    return path;
}

std::string header_line(const LocalTime& t, std::string_view comment) {
    char head[64];
    const int length =
        std::snprintf(head, sizeof head, " Recive Data ,%02u/%02u/%02u,%02u:%02u:%02u,",
                      t.year % 100u, t.month, t.day, t.hour, t.minute, t.second);
    std::string line(head, static_cast<std::size_t>(length));
    line += comment;
    return line;
}

bool open_data_file(const Settings& settings, std::string& data_file, DataChannel& channel,
                    FailureNotices& notices, const LocalTime& now, std::size_t kept) {
    data_file = data_file_path(settings.data_directory, data_file_name(now, settings.file_span));

    // The very file the channel found whole when it last opened it, and has written to since
    // without a failure, takes the record straight away (kept open from the last pass, or
    // opened again). Anything else (it is gone, another file
    // stands at its name, it may no longer be written to) takes the whole way below, which looks
    // at its end and tells the user what it finds.
    if (channel.reopen_whole(data_file, now)) {
        return true;
    }

    // A file that cannot be opened for reading counts as new.
    const int unreadable = channel.open_for_reading(data_file);
    const bool is_new = unreadable != 0;
    std::int64_t size = -1;
    std::string last;
    if (is_new) {
        notices.data_file_made(data_file);
    } else if (channel.length(size) == 0 && size > 0) {
        (void)channel.tail(1, last);
    }
    channel.close();

    // An empty file gets its header as a new one does, so no record stands without one.
    if (is_new || size == 0) {
        // The first failure is the one worth reporting: once the open fails, the steps after
        // it could only add "no file open".
        int failure = channel.open_for_writing(data_file);
        std::int64_t bytes = -1;
        if (failure == 0) {
            failure = channel.length(bytes);
        }
        // A file that exists but could not be read keeps its records and gets no header.
        if (failure == 0 && bytes == 0) {
            failure = channel.write_line(header_line(now, settings.comment));
            if (failure == 0) {
                channel.note_made();
            }
        }
        if (failure != 0) {
            // A file made just now whose header did not get out (a full disk) is empty: it goes
            // again, or the next opening would find it and write records under no header.
            if (unreadable == ENOENT && bytes == 0) {
                channel.close();
                (void)channel.remove(data_file);
            }
            notices.failure({text::data_file_output_error(failure),
                             text::data_file_advice(failure, data_file, kept)});
            return false;
        }
        channel.close();
    }

    if (const int failure = channel.open_for_append(data_file); failure != 0) {
        notices.failure({text::unable_to_open_data_file(failure),
                         text::data_file_advice(failure, data_file, kept)});
        return false;
    }
    // A record never runs on from a line left unfinished.
    if (const std::string_view end = missing_line_end(last); !end.empty()) {
        if (const int failure = channel.write_bytes(end); failure != 0) {
            notices.failure({text::data_file_output_error(failure),
                             text::data_file_advice(failure, data_file, kept)});
            return false;
        }
    }
    channel.note_whole();
    return true;
}

FileWrite write_kept_records(KeptRecords& kept, const Settings& settings, std::string& data_file,
                             DataChannel& channel, FailureNotices& notices) {
    FileWrite outcome;
    while (!kept.empty() && outcome.done()) {
        // The records of one file, from the oldest kept on, through one opening of that file.
        const LocalTime first = kept.oldest_ended();
        outcome.opened = open_data_file(settings, data_file, channel, notices, first, kept.size());
        if (outcome.opened) {
            outcome.write_failure = kept.write_to(channel, [&](const LocalTime& ended) {
                return same_data_file(ended, first, settings.file_span);
            });
        }
        channel.close();
    }
    return outcome;
}

}  // namespace sorvanta
