// Drives arbitrary byte chunks and settings through record assembly and the data files, with a
// clock that the input moves, and checks the files against a model of what they must hold.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"

namespace {

using namespace sorvanta;

void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Any message means a file failure, which cannot happen in a private temporary directory.
class NoMessagesWindow final : public WindowOps {
  public:
    void set_status_panel(StatusPanel, std::string_view) override {}
    void set_label_caption(std::string_view) override {}
    void message_box(const Message& message) override {
        fail("unexpected message", message.text + "\n" + message.informative);
    }
    void beep() override {}
    std::string display_text() const override { return {}; }
    void set_display_text(const std::string&) override {}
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

bool digits(const std::string& s, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') {
            return false;
        }
    }
    return true;
}

// "yyyy/mm/dd,hh:mm:ss" with ".mmm" when with_msec, and the fields of the given time.
void check_stamp(const std::string& stamp, const LocalTime& t, bool with_msec) {
    const std::size_t expected_size = with_msec ? 23 : 19;
    if (stamp.size() != expected_size || !digits(stamp, 0, 4) || stamp[4] != '/' ||
        !digits(stamp, 5, 2) || stamp[7] != '/' || !digits(stamp, 8, 2) || stamp[10] != ',' ||
        !digits(stamp, 11, 2) || stamp[13] != ':' || !digits(stamp, 14, 2) || stamp[16] != ':' ||
        !digits(stamp, 17, 2) || (with_msec && (stamp[19] != '.' || !digits(stamp, 20, 3)))) {
        fail("stamp format", stamp);
    }
    const auto field = [&](std::size_t at, std::size_t n) {
        return std::stoi(stamp.substr(at, n));
    };
    if (field(0, 4) != t.year || field(5, 2) != t.month || field(8, 2) != t.day ||
        field(11, 2) != t.hour || field(14, 2) != t.minute || field(17, 2) != t.second ||
        (with_msec && field(20, 3) != t.millisecond)) {
        fail("stamp time", stamp);
    }
}

bool is_data_file_name(const std::string& name) {
    // yyyymmdd.txt or yyyymmdd_hh.txt
    if (name.size() == 12) {
        return digits(name, 0, 8) && name.substr(8) == ".txt";
    }
    return name.size() == 15 && digits(name, 0, 8) && name[8] == '_' && digits(name, 9, 2) &&
           name.substr(11) == ".txt";
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one data file must hold.
struct ExpectedFile {
    std::string header;
    std::vector<std::string> records;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);

    char dir_template[] = "/tmp/sorvanta-fuzz-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) {
        fail("mkdtemp");
    }
    const std::filesystem::path dir = dir_template;

    kvtm37_def state;
    state.save_path = dir.string();
    const bool flags[] = {true, false};
    const FileSpan spans[] = {FileSpan::kDaily, FileSpan::kHourly};
    state.flg_datetime = input.PickValueInArray(flags);
    state.flg_msec = input.PickValueInArray(flags);
    state.file_span = input.PickValueInArray(spans);
    state.file_comment = input.ConsumeRandomLengthString(40);

    // From 2000 to 2099, to the millisecond.
    std::int64_t now_ms =
        input.ConsumeIntegralInRange<std::int64_t>(946684800000LL, 4102444799000LL);
    const Clock clock = [&now_ms] { return to_local(now_ms); };

    NoMessagesWindow window;
    DataChannel channel;
    std::string data_file;
    LineAssembler line;

    // The model: the kept bytes of the current line and the stamp it must carry.
    std::string kept;
    bool line_char_seen = false;
    LocalTime stamp_time{};
    bool stamp_msec = false;
    std::map<std::string, ExpectedFile> files;

    while (input.remaining_bytes() > 0) {
        const std::uint8_t op = input.ConsumeIntegral<std::uint8_t>();
        std::string chunk;
        if (op < 176) {
            chunk.assign(1, static_cast<char>(input.ConsumeIntegral<std::uint8_t>()));
        } else if (op < 200) {
            chunk = "\r\n";
        } else if (op < 216) {
            chunk = input.ConsumeBytesAsString(2);
        } else if (op < 248) {
            // Up to two hours on, often only milliseconds.
            now_ms += input.ConsumeIntegralInRange<std::int64_t>(0, op < 240 ? 2000 : 7200000);
            continue;
        } else {
            // The settings change mid-stream, as a Close of the Setting window does.
            state.flg_datetime = input.PickValueInArray(flags);
            state.flg_msec = input.PickValueInArray(flags);
            state.file_span = input.PickValueInArray(spans);
            continue;
        }

        if (!is_line_end(chunk)) {
            if (kept.empty()) {
                stamp_time = clock();
                stamp_msec = state.flg_msec;
            }
            line_char_seen = true;
            if (!chunk.empty() && static_cast<unsigned char>(chunk[0]) > 15) {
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
            stamp_msec = state.flg_msec;
        }
        const std::optional<std::string> ended = line.take(chunk, clock, stamp_flags(state));
        if (!ended) {
            fail("a line end gave no record");
        }
        const std::string& record = *ended;
        if (state.flg_datetime) {
            if (record.size() < kept.size() + 1 ||
                record.compare(record.size() - kept.size() - 1, std::string::npos, "," + kept) !=
                    0) {
                fail("record does not end with , and the kept bytes");
            }
            check_stamp(record.substr(0, record.size() - kept.size() - 1), stamp_time, stamp_msec);
        } else if (record != kept) {
            fail("record is not the kept bytes");
        }

        const LocalTime at = clock();
        char name[32];
        if (state.file_span == FileSpan::kHourly) {
            std::snprintf(name, sizeof name, "%04u%02u%02u_%02u.txt", at.year, at.month, at.day,
                          at.hour);
        } else {
            std::snprintf(name, sizeof name, "%04u%02u%02u.txt", at.year, at.month, at.day);
        }
        auto [entry, created] = files.try_emplace(name);
        if (created) {
            char head[64];
            std::snprintf(head, sizeof head, " Recive Data ,%02u/%02u/%02u,%02u:%02u:%02u,",
                          at.year % 100, at.month, at.day, at.hour, at.minute, at.second);
            entry->second.header = head + state.file_comment;
        }
        if (!File_open(state, data_file, channel, window, at, /*kept=*/0)) {
            fail("File_open failed");
        }
        if (channel.write_line(record) != 0) {
            fail("write failed");
        }
        channel.close();
        entry->second.records.push_back(record);

        kept.clear();
        line_char_seen = false;
    }

    std::size_t seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        const std::string name = file.path().filename().string();
        if (!is_data_file_name(name)) {
            fail("unexpected file name", name);
        }
        const auto expected = files.find(name);
        if (expected == files.end()) {
            fail("file that no record belongs to", name);
        }
        std::string content = expected->second.header + "\r\n";
        for (const std::string& record : expected->second.records) {
            content += record + "\r\n";
        }
        if (read_all(file.path()) != content) {
            fail("file content", name);
        }
        ++seen;
    }
    if (seen != files.size()) {
        fail("a file is missing");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
