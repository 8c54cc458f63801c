// SPDX-License-Identifier: GPL-3.0-or-later
// The trend's history: a simulated day at 1,000 values a second, pushed as fast as the machine
// goes through a clock that moves a millisecond a value, with the history's own bytes, the
// heap it takes and the process's peak resident memory at the day's end; the queries a trend
// window makes on that full day; then filling a history from a generated daily data file of
// stamped balance readings, in records per second.
//
// Run by hand: build/bench/trend_bench [--records N]
//   --records N  stamped records in the generated data file (default 3,000,000)

#include <malloc.h>
#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"
#include "trend/trend_fill.h"
#include "trend/trend_history.h"

namespace sorvanta {
namespace {

using Steady = std::chrono::steady_clock;

constexpr CalendarDay kDay{2026, 12, 20};
constexpr std::int64_t kValuesPerSecond = 1000;
constexpr std::int64_t kDayValues = kValuesPerSecond * kSecondsPerDay;  // 86.4 million
constexpr int kColumns = 1920;                                          // a wide screen's pixels

double seconds_since(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
double status_mib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
        }
    }
    return 0;
}

// Bytes handed out by malloc, those in its arenas and those in blocks of their own (mmap).
double heap_in_use_mib() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double mib(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The local time a given number of milliseconds after the day's midnight: the clock of the
// simulated day, sped up to a millisecond a value.
LocalTime day_clock(std::int64_t ms) {
    return LocalTime{kDay.year,
                     kDay.month,
                     kDay.day,
                     static_cast<std::uint16_t>(ms / 3'600'000),
                     static_cast<std::uint16_t>(ms / 60'000 % 60),
                     static_cast<std::uint16_t>(ms / 1000 % 60),
                     static_cast<std::uint16_t>(ms % 1000)};
}

// A balance drifting slowly with a little noise, cheap enough not to hide the history's cost.
double balance(std::int64_t n) {
    return 12.0 + static_cast<double>(n % 86'400) * 1e-4 + static_cast<double>(n % 7) * 1e-3;
}

bool simulated_day() {
    const double rss_start = status_mib("VmRSS");
    const double heap_start = heap_in_use_mib();
    auto history = std::make_unique<TrendHistory>();

    const auto begun = Steady::now();
    std::int64_t taken = 0;
    for (std::int64_t n = 0; n < kDayValues; ++n) {
        taken += history->push(day_clock(n * 1000 / kValuesPerSecond), balance(n)) ? 1 : 0;
    }
    const double push_seconds = seconds_since(begun);

    const std::size_t own = history->memory_bytes();
    const double heap = heap_in_use_mib() - heap_start;
    const double rss_peak = status_mib("VmHWM");
    const double rss_end = status_mib("VmRSS");

    const TimeSpan day{0, kMillisPerDay};
    const TimeSpan last_ten_minutes{kMillisPerDay - 600'000, kMillisPerDay};
    auto query_begun = Steady::now();
    const std::size_t day_points = history->points(day, kColumns).size();
    const double day_points_ms = seconds_since(query_begun) * 1000;
    query_begun = Steady::now();
    const std::size_t recent_points = history->points(last_ten_minutes, kColumns).size();
    const double recent_points_ms = seconds_since(query_begun) * 1000;
    query_begun = Steady::now();
    const TrendStatistics stats = history->statistics(day);
    const double stats_ms = seconds_since(query_begun) * 1000;

    // The next day's first value starts it afresh.
    history->push(
        LocalTime{kDay.year, kDay.month, static_cast<std::uint16_t>(kDay.day + 1), 0, 0, 0, 0},
        1.0);
    const bool fresh = history->value_count() == 1;

    std::printf(
        "simulated day:         %lld values at %lld a second, pushed in %.1f s"
        " (%.1f million a second)\n",
        static_cast<long long>(kDayValues), static_cast<long long>(kValuesPerSecond), push_seconds,
        static_cast<double>(kDayValues) / push_seconds / 1e6);
    std::printf("history at 23:59:59:   own bytes %.1f MiB (%zu), heap taken %.1f MiB\n", mib(own),
                own, heap);
    std::printf("resident memory:       start %.1f MiB, end of day %.1f MiB, peak %.1f MiB\n",
                rss_start, rss_end, rss_peak);
    std::printf(
        "queries on the day:    points of the day on %d columns %.2f ms (%zu points),"
        " of the last ten minutes %.2f ms (%zu points), statistics of the day %.2f ms\n",
        kColumns, day_points_ms, day_points, recent_points_ms, recent_points, stats_ms);
    const bool clean = taken == kDayValues &&
                       stats.count == static_cast<std::uint64_t>(kDayValues) && fresh &&
                       day_points <= 2u * kColumns;
    if (!clean) {
        std::printf("CHECK FAILED: taken %lld, counted %llu, fresh day %d\n",
                    static_cast<long long>(taken), static_cast<unsigned long long>(stats.count),
                    fresh ? 1 : 0);
    }
    return clean;
}

// A scratch directory for the generated file, removed with it.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sorvanta-trend-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The day's file as the logger writes it, stamps to the millisecond: "S000000042,+0012.345 g".
std::uint64_t write_data_file(const std::string& path, std::int64_t records) {
    std::ofstream out(path, std::ios::binary);
    std::string block = header_line(day_clock(0), "bench") + "\r\n";
    std::uint64_t bytes = 0;
    const std::int64_t step = kMillisPerDay / records;
    char reading[48];
    for (std::int64_t n = 0; n < records; ++n) {
        block += format_stamp(day_clock(n * std::max<std::int64_t>(step, 1) % kMillisPerDay), true);
        const int length = std::snprintf(
            reading, sizeof reading, ",S%09lld,+%04lld.%03lld g\r\n", static_cast<long long>(n),
            static_cast<long long>(n % 10000), static_cast<long long>(n % 1000));
        block.append(reading, static_cast<std::size_t>(length));
        if (block.size() >= (std::size_t{1} << 20)) {
            out << block;
            bytes += block.size();
            block.clear();
        }
    }
    out << block;
    bytes += block.size();
    return out ? bytes : 0;
}

bool fill_from_file(std::int64_t records) {
    const ScratchDir dir;
    if (dir.path().empty()) {
        std::printf("cannot make a scratch directory\n");
        return false;
    }
    const std::string path =
        data_file_path(dir.path(), data_file_name(day_clock(0), FileSpan::kDaily));
    const std::uint64_t bytes = write_data_file(path, records);
    if (bytes == 0) {
        std::printf("cannot write %s\n", path.c_str());
        return false;
    }
    TrendHistory history;
    std::uint64_t progress_calls = 0;
    const auto begun = Steady::now();
    const FillResult result = fill_from_data_files(
        {dir.path(), kDay, ValueOptions{.position = 2, .separator = DecimalSeparator::kPoint}},
        history,
        {.progress = [&](std::uint64_t, std::uint64_t) { ++progress_calls; },
         .cancelled = nullptr});
    const double seconds = seconds_since(begun);
    std::printf(
        "filling from a file:   %lld records, %.1f MiB (in the page cache), in %.2f s:"
        " %.2f million records a second, %.0f MiB a second, %llu progress calls\n",
        static_cast<long long>(records), mib(bytes), seconds,
        static_cast<double>(result.values) / seconds / 1e6, mib(bytes) / seconds,
        static_cast<unsigned long long>(progress_calls));
    const bool clean = result.values == static_cast<std::uint64_t>(records) &&
                       result.headers == 1 && result.error == 0 && result.unit == "g";
    if (!clean) {
        std::printf("CHECK FAILED: %llu values, %llu headers, error %d\n",
                    static_cast<unsigned long long>(result.values),
                    static_cast<unsigned long long>(result.headers), result.error);
    }
    return clean;
}

}  // namespace
}  // namespace sorvanta

int main(int argc, char** argv) {
    long long records = 3'000'000;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        const char* end = value + std::strlen(value);
        if (option != "--records" || std::from_chars(value, end, records).ptr != end ||
            records <= 0) {
            std::fprintf(stderr, "usage: %s [--records N]\n", argv[0]);
            return 1;
        }
        ++i;
    }
    // The day first, so the peak resident memory is the day's history alone.
    const bool day = sorvanta::simulated_day();
    const bool fill = sorvanta::fill_from_file(records);
    return day && fill ? 0 : 2;
}
