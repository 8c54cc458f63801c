// SPDX-License-Identifier: GPL-3.0-or-later
// Drives arbitrary byte chunks and settings through record assembly and the data files, with a
// clock that the input moves and a disk that the input troubles, and checks the records and
// the files against a model of what they must hold.

#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"
#include "tests/fuzz/fuzz_disk.h"
#include "tests/support/memory_file_system.h"

namespace sorvanta::fuzz {

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// The disk's file system, noting every failure it answers, so that a failure number the
// program shows can be traced to a system call that gave it.
class NotingFileSystem final : public FileSystem {
  public:
    explicit NotingFileSystem(FileSystem& under) : under_(under) {}

    int open(const char* path, int flags, mode_t mode) override {
        return noted(under_.open(path, flags, mode));
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return noted(under_.write(fd, data, size));
    }
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
        return noted(under_.pread(fd, data, size, offset));
    }
    int fstat(int fd, struct stat* info) override { return noted(under_.fstat(fd, info)); }
    int ftruncate(int fd, off_t length) override { return noted(under_.ftruncate(fd, length)); }
    int close(int fd) override { return noted(under_.close(fd)); }
    int unlink(const char* path) override { return noted(under_.unlink(path)); }
    int fdatasync(int fd) override { return noted(under_.fdatasync(fd)); }
    int fsync(int fd) override { return noted(under_.fsync(fd)); }
    int fcntl(int fd, int command, int argument) override {
        return noted(under_.fcntl(fd, command, argument));
    }
    int fchmod(int fd, mode_t mode) override { return noted(under_.fchmod(fd, mode)); }
    int rename(const char* from, const char* to) override { return noted(under_.rename(from, to)); }

    [[nodiscard]] bool gave(int error) const {
        return error > 0 && error < static_cast<int>(failures_.size()) &&
               failures_.test(static_cast<std::size_t>(error));
    }
    void forget() { failures_.reset(); }

  private:
    template <class Result>
    Result noted(Result result) {
        if (result < 0 && errno > 0 && errno < static_cast<int>(failures_.size())) {
            failures_.set(static_cast<std::size_t>(errno));
        }
        return result;
    }

    FileSystem& under_;
    std::bitset<256> failures_;
};

// Remembers the messages of one open_data_file.
class MessagesListener final : public SessionListener {
  public:
    void on_failure(const Message& message) override { messages.push_back(message.text); }

    std::vector<std::string> messages;
};

// Milliseconds since 1970 in UTC, so the fuzzer's days and hours do not depend on a time zone.
LocalTime to_local(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    return LocalTime{
        static_cast<std::uint16_t>(t.tm_year + 1900), static_cast<std::uint16_t>(t.tm_mon + 1),
        static_cast<std::uint16_t>(t.tm_mday),        static_cast<std::uint16_t>(t.tm_hour),
        static_cast<std::uint16_t>(t.tm_min),         static_cast<std::uint16_t>(t.tm_sec),
        static_cast<std::uint16_t>(ms % 1000)};
}

bool digits(std::string_view s, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') {
            return false;
        }
    }
    return true;
}

int number_at(std::string_view s, std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

// "yyyy/mm/dd,hh:mm:ss" with ".mmm" when with_msec, and the fields of the given time.
void check_stamp(std::string_view stamp, const LocalTime& t, bool with_msec) {
    const std::size_t expected_size = with_msec ? 23 : 19;
    if (stamp.size() != expected_size || !digits(stamp, 0, 4) || stamp[4] != '/' ||
        !digits(stamp, 5, 2) || stamp[7] != '/' || !digits(stamp, 8, 2) || stamp[10] != ',' ||
        !digits(stamp, 11, 2) || stamp[13] != ':' || !digits(stamp, 14, 2) || stamp[16] != ':' ||
        !digits(stamp, 17, 2) || (with_msec && (stamp[19] != '.' || !digits(stamp, 20, 3)))) {
        fail("stamp format", std::string(stamp));
    }
    if (number_at(stamp, 0, 4) != t.year || number_at(stamp, 5, 2) != t.month ||
        number_at(stamp, 8, 2) != t.day || number_at(stamp, 11, 2) != t.hour ||
        number_at(stamp, 14, 2) != t.minute || number_at(stamp, 17, 2) != t.second ||
        (with_msec && number_at(stamp, 20, 3) != t.millisecond)) {
        fail("stamp time", std::string(stamp));
    }
}

// The model's own file name and header, written apart from the program's.
void put_digits(std::string& out, unsigned value, int width) {
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}

std::string expected_name(const LocalTime& at, FileSpan span) {
    std::string name;
    put_digits(name, at.year, 4);
    put_digits(name, at.month, 2);
    put_digits(name, at.day, 2);
    if (span == FileSpan::kHourly) {
        name += '_';
        put_digits(name, at.hour, 2);
    }
    name += ".txt";
    return name;
}

void expected_header(const LocalTime& at, const std::string& comment, std::string& header) {
    header = " Recive Data ,";
    put_digits(header, at.year % 100U, 2);
    header += '/';
    put_digits(header, at.month, 2);
    header += '/';
    put_digits(header, at.day, 2);
    header += ',';
    put_digits(header, at.hour, 2);
    header += ':';
    put_digits(header, at.minute, 2);
    header += ':';
    put_digits(header, at.second, 2);
    header += ',';
    header += comment;
}

bool is_data_file_name(std::string_view name) {
    // yyyymmdd.txt or yyyymmdd_hh.txt
    if (name.size() == 12) {
        return digits(name, 0, 8) && name.substr(8) == ".txt";
    }
    return name.size() == 15 && digits(name, 0, 8) && name[8] == '_' && digits(name, 9, 2) &&
           name.substr(11) == ".txt";
}

// What one data file must hold: one of the headers of the moments it may have been made, then
// every record written to it whole, in order.
struct ExpectedFile {
    std::vector<std::string> headers;
    std::string records;
};

// The faults an input asks for, from its first bytes:
//   byte 0: bit 0 the disk holds 64 + 8 * byte 1 bytes; bit 1 opens are refused as bytes 2
//           and 3 say; bit 2 the data directory is missing at the start; bits 3-5, from 1 to
//           4, something that is no regular file stands where the first record's file goes (a
//           link, a link to nothing, a FIFO, a directory).
//   byte 2: bits 0-2 the errno of a refused open; bits 3-4 which opens are refused: any, for
//           reading, for writing without appending, for appending.
//   byte 3: every (low nibble + 1)-th of those opens is refused, after the first (high
//           nibble) of them have gone through.
// A real disk cannot fill up or refuse opens on demand; it takes the rest.
constexpr std::size_t kPlanBytes = 4;
constexpr std::uint8_t kCapacity = 1U << 0;
constexpr std::uint8_t kRefusedOpens = 1U << 1;
constexpr std::uint8_t kNoDirectory = 1U << 2;
constexpr int kPlantedShift = 3;

constexpr std::array<int, 8> kRefusals = {EACCES, ENOENT, EROFS, EMFILE,
                                          EIO,    ENOSPC, EINTR, ENOTDIR};

bool refused_kind(int which, int flags) {
    switch (which) {
        case 1:
            return (flags & O_ACCMODE) == O_RDONLY;
        case 2:
            return (flags & O_ACCMODE) != O_RDONLY && (flags & O_APPEND) == 0;
        case 3:
            return (flags & O_APPEND) != 0;
        default:
            return true;
    }
}

void refuse_opens(test::MemoryFileSystem& memory, std::uint8_t how, std::uint8_t when) {
    memory.refuse_open = [error = kRefusals[how & 7U], which = (how >> 3) & 3,
                          first = static_cast<unsigned>(when >> 4),
                          every = static_cast<unsigned>((when & 15U) + 1),
                          seen = 0U](const std::string&, int flags) mutable {
        if (!refused_kind(which, flags)) {
            return 0;
        }
        const unsigned n = seen++;
        return n >= first && (n - first) % every == 0 ? error : 0;
    };
}

// A message of open_data_file must be one of its two texts, with a number that a system call gave
// (or the channel's own for a name that is no regular file), never "busy": the channel is
// always closed between records.
void check_message(const std::string& text, const NotingFileSystem& files, bool planted_here) {
    constexpr std::string_view kOutput = "Data file output error.  ";
    constexpr std::string_view kAppend = "Unable to open data file1.  ";
    std::string_view number_text = text;
    if (number_text.starts_with(kOutput)) {
        number_text.remove_prefix(kOutput.size());
    } else if (number_text.starts_with(kAppend)) {
        number_text.remove_prefix(kAppend.size());
    } else {
        fail("message is none of open_data_file's", text);
    }
    int number = 0;
    const auto [end, error] =
        std::from_chars(number_text.data(), number_text.data() + number_text.size(), number);
    if (error != std::errc() || end != number_text.data() + number_text.size()) {
        fail("message number", text);
    }
    if (number == EBUSY) {
        fail("data channel was still open", text);
    }
    if (!files.gave(number) && !(planted_here && (number == EISDIR || number == ENXIO))) {
        fail("message number that nothing gave", text);
    }
}

}  // namespace

void run_record_files(const std::uint8_t* data, std::size_t size, FuzzDisk& disk) {
    std::array<std::uint8_t, kPlanBytes> plan{};
    const std::size_t plan_size = std::min(size, plan.size());
    std::copy_n(data, plan_size, plan.begin());
    FuzzedDataProvider input(data + plan_size, size - plan_size);

    NotingFileSystem files(disk.files());
    test::MemoryFileSystem* const memory = disk.memory();
    // Once anything may make a file operation fail, failures are checked for what they say
    // rather than taken as faults of the program.
    bool troubled = false;
    std::size_t capacity = 0;
    if (memory != nullptr && (plan[0] & kCapacity) != 0) {
        capacity = 64 + std::size_t{plan[1]} * 8;
        memory->set_capacity(capacity);
        troubled = true;
    }
    if (memory != nullptr && (plan[0] & kRefusedOpens) != 0) {
        refuse_opens(*memory, plan[2], plan[3]);
        troubled = true;
    }
    if ((plan[0] & kNoDirectory) != 0) {
        disk.remove_data_dir();
        troubled = true;
    }

    Settings state;
    state.data_directory = disk.data_dir();
    const bool flags[] = {true, false};
    const FileSpan spans[] = {FileSpan::kDaily, FileSpan::kHourly};
    state.stamp_date_time = input.PickValueInArray(flags);
    state.stamp_milliseconds = input.PickValueInArray(flags);
    state.file_span = input.PickValueInArray(spans);
    state.comment = input.ConsumeRandomLengthString(40);

    // From 2000 to 2099, to the millisecond.
    std::int64_t now_ms =
        input.ConsumeIntegralInRange<std::int64_t>(946684800000LL, 4102444799000LL);
    const Clock clock = [&now_ms] { return to_local(now_ms); };

    constexpr FuzzDisk::Planted kPlantable[] = {
        FuzzDisk::Planted::kSymlink, FuzzDisk::Planted::kDanglingSymlink, FuzzDisk::Planted::kFifo,
        FuzzDisk::Planted::kDirectory};
    std::set<std::string> planted;
    const auto plant = [&](FuzzDisk::Planted kind) {
        const std::string name = expected_name(clock(), state.file_span);
        if (disk.plant(name, kind)) {
            planted.insert(name);
            troubled = true;
        }
    };
    if (const unsigned kind = (plan[0] >> kPlantedShift) & 7U; kind >= 1 && kind <= 4) {
        plant(kPlantable[kind - 1]);
    }

    MessagesListener window;
    SessionObservers observers;
    const SessionObservers::Subscription listening = observers.subscribe(window);
    DataChannel channel(files);
    std::string data_file;
    LineAssembler line;

    // The model: the kept bytes of the current line and the stamp it must carry.
    std::string kept;
    bool line_char_seen = false;
    LocalTime stamp_time{};
    bool stamp_msec = false;
    std::map<std::string, ExpectedFile> expected;
    // The header a file made now would get, made again only when the second or the comment
    // changes: most records come within the second of the one before.
    std::string header;
    std::int64_t header_second = -1;

    while (input.remaining_bytes() > 0) {
        const std::uint8_t op = input.ConsumeIntegral<std::uint8_t>();
        std::string chunk;
        if (op < 176) {
            chunk.assign(1, static_cast<char>(input.ConsumeIntegral<std::uint8_t>()));
        } else if (op < 200) {
            chunk = "\r\n";
        } else if (op < 216) {
            chunk = input.ConsumeBytesAsString(2);
        } else if (op < 244) {
            // Up to two hours on, often only milliseconds.
            now_ms += input.ConsumeIntegralInRange<std::int64_t>(0, op < 236 ? 2000 : 7200000);
            continue;
        } else if (op < 249) {
            // The settings change mid-stream, as a Close of the Setting window does.
            state.stamp_date_time = input.PickValueInArray(flags);
            state.stamp_milliseconds = input.PickValueInArray(flags);
            state.file_span = input.PickValueInArray(spans);
            continue;
        } else if (op == 249) {
            state.comment = input.ConsumeRandomLengthString(40);
            header_second = -1;
            continue;
        } else if (op == 250) {
            // The directory is removed with its files, records and all: the user's doing.
            disk.remove_data_dir();
            expected.clear();
            planted.clear();
            troubled = true;
            continue;
        } else if (op == 251) {
            disk.make_data_dir();
            continue;
        } else if (op == 252) {
            plant(input.PickValueInArray(kPlantable));
            continue;
        } else if (op == 253) {
            if (memory != nullptr && capacity != 0) {
                capacity += std::size_t{input.ConsumeIntegral<std::uint8_t>()} * 16;
                memory->set_capacity(capacity);
            }
            continue;
        } else if (op == 254) {
            if (memory != nullptr) {
                memory->refuse_open = nullptr;
            }
            continue;
        } else {
            chunk = "\r";
        }

        if (!is_line_end(chunk)) {
            if (kept.empty()) {
                stamp_time = clock();
                stamp_msec = state.stamp_milliseconds;
            }
            line_char_seen = true;
            if (!chunk.empty() && (static_cast<unsigned char>(chunk[0]) > 15 || chunk[0] == '\t')) {
                kept += chunk;
            }
            if (line.take(chunk, clock, stamp_flags(state))) {
                fail("a line character ended a line");
            }
            if (line.kept() != kept) {
                fail("line buffer is not the kept bytes of the line");
            }
            continue;
        }

        if (!line_char_seen) {
            stamp_time = clock();
            stamp_msec = state.stamp_milliseconds;
        }
        const std::optional<std::string> ended = line.take(chunk, clock, stamp_flags(state));
        if (!ended) {
            fail("a line end gave no record");
        }
        const std::string& record = *ended;
        if (state.stamp_date_time) {
            const std::string_view whole = record;
            if (whole.size() < kept.size() + 1 || !whole.ends_with(kept) ||
                whole[whole.size() - kept.size() - 1] != ',') {
                fail("record does not end with , and the kept bytes");
            }
            check_stamp(whole.substr(0, whole.size() - kept.size() - 1), stamp_time, stamp_msec);
        } else if (record != kept) {
            fail("record is not the kept bytes");
        }
        kept.clear();
        line_char_seen = false;

        const LocalTime at = clock();
        const std::string name = expected_name(at, state.file_span);
        ExpectedFile& file = expected[name];
        if (now_ms / 1000 != header_second) {
            expected_header(at, state.comment, header);
            header_second = now_ms / 1000;
        }
        if (file.headers.empty() || file.headers.back() != header) {
            file.headers.push_back(header);
        }

        window.messages.clear();
        files.forget();
        // Every message told: a spell of one failure is the loop's to count.
        FailureNotices notices(observers);
        const bool opened = open_data_file(state, data_file, channel, notices, at, /*kept=*/0);
        if (const std::string_view path = data_file;
            path.size() != disk.data_dir().size() + 1 + name.size() ||
            !path.starts_with(disk.data_dir()) || path[disk.data_dir().size()] != '/' ||
            !path.ends_with(name)) {
            fail("data file path", data_file);
        }
        if (opened != window.messages.empty() || window.messages.size() > 1) {
            fail("open_data_file must say open, or show one message");
        }
        if (!opened) {
            if (!troubled) {
                fail("unexpected message", window.messages.front());
            }
            check_message(window.messages.front(), files, planted.contains(name));
        } else {
            if (!channel.is_open()) {
                fail("open_data_file said open, but the channel is closed");
            }
            files.forget();
            if (const int failure = channel.write_line(record); failure == 0) {
                file.records += record;
                file.records += "\r\n";
            } else if (!troubled || !files.gave(failure)) {
                fail("write failed", std::to_string(failure));
            }
        }
        channel.close();
        if (disk.open_descriptors() != 0) {
            fail("a descriptor left open after a record");
        }
    }

    if (memory != nullptr && memory->waiting_opens() != 0) {
        fail("an open that waits for good");
    }
    if (!disk.decoy_bytes().empty() || disk.dangling_target_made()) {
        fail("a record went where a link points");
    }

    const std::map<std::string, FuzzDisk::Entry> listing = disk.listing();
    for (const auto& [name, entry] : listing) {
        if (planted.contains(name)) {
            if (entry.regular) {
                fail("something planted became a data file", name);
            }
            continue;
        }
        if (!is_data_file_name(name)) {
            fail("unexpected file name", name);
        }
        if (!entry.regular) {
            fail("data file that is no regular file", name);
        }
        const auto model = expected.find(name);
        if (model == expected.end()) {
            fail("file that no record belongs to", name);
        }
        const std::string& records = model->second.records;
        const std::string& bytes = entry.bytes;
        if (!troubled) {
            if (bytes != model->second.headers.front() + "\r\n" + records) {
                fail("file content", name);
            }
            continue;
        }
        // Every record written whole, in order, once, under at most one header of a moment
        // the file may have been made at.
        if (bytes.size() < records.size() ||
            bytes.compare(bytes.size() - records.size(), records.size(), records) != 0) {
            fail("file does not end with its records", name);
        }
        const std::string head = bytes.substr(0, bytes.size() - records.size());
        if (!head.empty() &&
            std::none_of(model->second.headers.begin(), model->second.headers.end(),
                         [&](const std::string& h) { return head == h + "\r\n"; })) {
            fail("file does not start with a header", name);
        }
    }
    for (const auto& [name, model] : expected) {
        const auto entry = listing.find(name);
        if (!model.records.empty() && (entry == listing.end() || !entry->second.regular)) {
            fail("records written to a file that is gone", name);
        }
    }
}

}  // namespace sorvanta::fuzz
