// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "trend/trend_fill.h"

namespace sorvanta {
namespace {

using test::read_file;
using test::write_file;

constexpr CalendarDay kDay{2026, 12, 20};

LocalTime on(CalendarDay day, int h, int m, int s, int ms = 0) {
    return LocalTime{day.year,
                     day.month,
                     day.day,
                     static_cast<std::uint16_t>(h),
                     static_cast<std::uint16_t>(m),
                     static_cast<std::uint16_t>(s),
                     static_cast<std::uint16_t>(ms)};
}

LocalTime today(int h, int m, int s, int ms = 0) {
    return on(kDay, h, m, s, ms);
}

// A line of a data file as the logger writes it.
std::string header(const LocalTime& made) {
    return header_line(made, "balance") + "\r\n";
}
// With with_msec false the line looks as it does when stamps are written to the second.
std::string stamped(const LocalTime& t, const std::string& line, bool with_msec = true) {
    return format_stamp(t, with_msec) + "," + line + "\r\n";
}

void append_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

// `count` balance readings a millisecond apart from 08:00, value n for the n-th (from 0).
std::string readings(int count) {
    // Line n stands n ms after 08:00, so n = 61,005 is stamped 08:01:01.005. The minute is not
    // carried into the hour, so count may be at most 3,600,000.
    std::string text = header(today(8, 0, 0));
    for (int n = 0; n < count; ++n) {
        const int ms = n;
        text += stamped(today(8, ms / 60'000, ms / 1000 % 60, ms % 1000),
                        "ST,+" + std::to_string(n) + ".000 g");
    }
    return text;
}

// The sum of 0 to count - 1, thus 10 for 5. The cast comes first because 200,000 * 199,999 would
// overflow an int.
double sum_to(int count) {
    return static_cast<double>(count) * (count - 1) / 2;
}

// Each test gets a fresh fixture, but calls to fill within one test add to the same history.
class TrendFill : public testing::Test {
  protected:
    FillResult fill(const FillHooks& hooks = {}) {
        return fill_from_data_files(request(), history, hooks, files);
    }
    [[nodiscard]] FillRequest request() const { return {dir.path(), kDay, ValueOptions{}}; }
    [[nodiscard]] std::string file(const std::string& name) const { return dir.file(name); }

    test::TempDir dir;
    test::FaultyFileSystem files;
    TrendHistory history;
};

// Every line must land in exactly one tally. The reading without a stamp and the empty line make
// the two unstamped ones, "OL" is the one without value, and the line begun before midnight is the
// one of another day.
TEST_F(TrendFill, ReadsTheDaysStampedFilesAndCountsTheRest) {
    write_file(file("20261220.txt"),
               header(today(0, 0, 1)) +
                   stamped(on({2026, 12, 19}, 23, 59, 59, 999), "+9.0 g") +  // begun yesterday
                   stamped(today(8, 0, 0), "ST,+0001.500 g") +
                   stamped(today(8, 0, 1), "ST,+0002.500 g", false) +
                   stamped(today(8, 0, 2), "OL") +
                   "+0004.000 g\r\n" +  // stamping was off for a while
                   "\r\n" + stamped(today(8, 0, 3), "ST,+0003.500 g"));
    // Written by hand or by another tool: lone LF line ends and a last line without its end.
    write_file(file("20261220_09.txt"), " Recive Data ,26/12/20,09:00:00,\n" +
                                            format_stamp(today(9, 0, 0), true) + ",-1.25 kg\n" +
                                            format_stamp(today(9, 30, 0), true) + ",-2.75 kg");
    // A file with only its header still counts as read, in files, headers and bytes.
    write_file(file("20261220_23.txt"), header(today(23, 0, 0)));
    // Not the day's data files.
    write_file(file("20261219.txt"), stamped(on({2026, 12, 19}, 8, 0, 0), "+100 g"));
    // These names belong to another day or have another ending. Their +100 would show as the
    // maximum if one were read by mistake.
    write_file(file("20261221_00.txt"), stamped(on({2026, 12, 21}, 0, 0, 0), "+100 g"));
    write_file(file("20261220.csv"), stamped(today(8, 0, 0), "+100 g"));

    const FillResult result = fill();
    EXPECT_EQ(result.values, 5u);
    EXPECT_EQ(result.without_value, 1u);
    EXPECT_EQ(result.unstamped, 2u);
    EXPECT_EQ(result.headers, 3u);
    EXPECT_EQ(result.other_day, 1u);
    EXPECT_EQ(result.files, 3u);
    EXPECT_EQ(result.bytes, read_file(file("20261220.txt")).size() +
                                read_file(file("20261220_09.txt")).size() +
                                read_file(file("20261220_23.txt")).size());
    // The unit is that of the last value read: the daily file gives g, then the 09 file gives kg.
    EXPECT_EQ(result.unit, "kg");
    EXPECT_EQ(result.error, 0);
    EXPECT_FALSE(result.cancelled);

    EXPECT_EQ(history.day(), kDay);
    EXPECT_EQ(history.statistics({0, kMillisPerDay}),
              (TrendStatistics{.count = 5,
                               .last = -2.75,
                               .minimum = -2.75,
                               .maximum = 3.5,
                               .mean = (1.5 + 2.5 + 3.5 - 1.25 - 2.75) / 5}));
    EXPECT_EQ(history.extent()->from, millis_of_day(today(8, 0, 0)));
}

TEST_F(TrendFill, NoFilesGiveNothing) {
    const FillResult result = fill();
    // Absent files are the normal case for most of a day's names, so they set no error and name no
    // skipped file.
    EXPECT_EQ(result, FillResult{});
    EXPECT_FALSE(history.day().has_value());
}

TEST_F(TrendFill, TheNthNumberWithDecimalCommas) {
    // The stamp's digits do not count as numbers. The first line holds 1, 12.345 and 23.5, so its
    // third is 23.5; the second line has only two and goes to without_value.
    write_file(file("20261220_08.txt"), header(today(8, 0, 0)) +
                                            stamped(today(8, 0, 0), "S01;+0012,345;23,5 C") +
                                            stamped(today(8, 0, 1), "S02;+0012,400"));
    const FillResult result = fill_from_data_files(
        {dir.path(), kDay, ValueOptions{.position = 3, .separator = DecimalSeparator::kComma}},
        history);
    EXPECT_EQ(result.values, 1u);
    EXPECT_EQ(result.without_value, 1u);
    EXPECT_EQ(result.unit, "C");
    EXPECT_EQ(history.statistics({0, kMillisPerDay}).last, 23.5);
}

// Millions of bytes over many blocks, on a worker thread: every record once, lines cut by the
// blocks' edges whole, the progress rising to the total.
TEST_F(TrendFill, BigFileOnAWorkerThread) {
    constexpr int kCount = 200'000;  // some 7 MiB
    write_file(file("20261220.txt"), readings(kCount));
    const std::uint64_t size = read_file(file("20261220.txt")).size();

    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    FillResult result;
    // The result, the history and the progress list are written on the worker without a lock. They
    // may be looked at only after the join.
    std::thread worker([&] {
        result = fill({.progress = [&](std::uint64_t done, std::uint64_t total) {
            progress.emplace_back(done, total);
        }});
    });
    worker.join();

    EXPECT_EQ(result.values, static_cast<std::uint64_t>(kCount));
    EXPECT_EQ(result.unstamped + result.without_value + result.other_day, 0u);
    const TrendStatistics stats = history.statistics({0, kMillisPerDay});
    EXPECT_EQ(stats.count, static_cast<std::uint64_t>(kCount));
    EXPECT_EQ(stats.minimum, 0);
    EXPECT_EQ(stats.maximum, kCount - 1);
    // The mean times the count must come to 19,999,900,000, which a record lost, doubled or cut at
    // a block's edge would spoil.
    EXPECT_DOUBLE_EQ(stats.mean * kCount, sum_to(kCount));

    ASSERT_GE(progress.size(), 7u);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        // The total is known from the start and stays the same, so a progress bar does not jump.
        EXPECT_EQ(progress[i].second, size);
        if (i > 0) {
            EXPECT_GE(progress[i].first, progress[i - 1].first);
        }
    }
    EXPECT_EQ(progress.back().first, size);
}

TEST_F(TrendFill, CancelStopsAfterTheBlockUnderWay) {
    write_file(file("20261220.txt"), readings(100'000));
    write_file(file("20261220_09.txt"), readings(10));

    std::atomic<bool> cancel{true};
    const auto cancelled = [&cancel] { return cancel.load(); };
    // A cancel already set when the filling starts is noticed before any value goes in.
    EXPECT_TRUE(fill({.progress = nullptr, .cancelled = cancelled}).cancelled);
    EXPECT_EQ(history.value_count(), 0u);

    cancel = false;
    int calls = 0;
    // The first progress call sets the flag, and there must be no second one. The block already
    // read is still taken in.
    const FillResult result = fill({.progress =
                                        [&](std::uint64_t, std::uint64_t) {
                                            ++calls;
                                            cancel = true;  // as the window's Cancel would
                                        },
                                    .cancelled = cancelled});
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(result.values, 0u);
    EXPECT_LT(result.values, 100'000u);
    // Cancelling does not undo anything: the history keeps just the values that the result counts.
    EXPECT_EQ(history.value_count(), result.values);
}

// A line with no end for megabytes (not a file the logger writes) costs no more than the
// buffer: its value is read from its start, and the lines after it are read as ever.
TEST_F(TrendFill, OverlongLinesAreTakenByTheirStart) {
    // 3 << 20 is 3,145,728 bytes of filler after the value, with no line end among them.
    const std::string long_line =
        format_stamp(today(8, 0, 1), true) + ",+7.5 g" + std::string(3 << 20, 'x');
    write_file(file("20261220.txt"), header(today(8, 0, 0)) + stamped(today(8, 0, 0), "+1 g") +
                                         long_line + "\r\n" + stamped(today(8, 0, 2), "+2 g") +
                                         long_line);
    const FillResult result = fill();
    EXPECT_EQ(result.values, 4u);
    // The remainder of a long line must be skipped up to its end. Taken as lines of their own, the
    // pieces would show up here as unstamped.
    EXPECT_EQ(result.unstamped, 0u);
    // The values are 1, 7.5, 2 and 7.5, and their sum is 18. The last is 2 although a 7.5 was read
    // after it, because last goes by time: the closing long line is stamped 08:00:01, the 2 a
    // second later.
    EXPECT_EQ(
        history.statistics({0, kMillisPerDay}),
        (TrendStatistics{.count = 4, .last = 2, .minimum = 1, .maximum = 7.5, .mean = 18.0 / 4}));
}

// The logger appends while the worker reads: the reading ends with the line that was under way
// when it began, and later records are left to the live feed.
TEST_F(TrendFill, ReadsAsFarAsTheFileReachedWhenTheReadingBegan) {
    struct GrowingFiles : test::FaultyFileSystem {
        std::function<void()> before_first_read;
        ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
            if (before_first_read) {
                // The exchange empties the hook before calling it, so the file grows once and not
                // at every read.
                std::exchange(before_first_read, nullptr)();
            }
            return FaultyFileSystem::pread(fd, data, size, offset);
        }
    } growing;
    const std::string path = file("20261220.txt");
    write_file(path, header(today(8, 0, 0)) + stamped(today(8, 0, 0), "+1 g") +
                         format_stamp(today(8, 0, 1), true) + ",+1");
    growing.before_first_read = [&] {
        // The append completes the cut line, turning "+1" into "+12.5 g", and adds a further
        // record. The reader must give 12.5 and not 1 for the first, and leave out the 3.
        append_file(path, "2.5 g\r\n" + stamped(today(8, 0, 2), "+3 g"));
    };
    const FillResult result = fill_from_data_files(request(), history, {}, growing);
    EXPECT_EQ(result.values, 2u);
    EXPECT_EQ(history.statistics({0, kMillisPerDay}).last, 12.5);
}

// As the logger takes them: a link or a FIFO named like a data file is no data file; it is
// reported and never followed or waited on.
TEST_F(TrendFill, OnlyRegularFilesAreRead) {
    const std::string elsewhere = file("elsewhere.txt");
    write_file(elsewhere, stamped(today(8, 0, 0), "+100 g"));
    ASSERT_EQ(::symlink(elsewhere.c_str(), file("20261220.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(file("20261220_08.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(file("20261220_10.txt").c_str(), 0700), 0);
    write_file(file("20261220_09.txt"), stamped(today(9, 0, 0), "+1 g"));

    const FillResult result = fill();
    // The count is what shows that the link was not followed. Its +100 is stamped 08:00, before
    // the 1 at 09:00, so the last value would be 1 either way.
    EXPECT_EQ(result.values, 1u);
    EXPECT_EQ(result.files, 1u);
    EXPECT_EQ(result.error, EISDIR);  // the last one met, by its name
    EXPECT_EQ(result.skipped, "20261220_10.txt");
    EXPECT_EQ(history.statistics({0, kMillisPerDay}).last, 1);

    ::rmdir(file("20261220_10.txt").c_str());
    // Files are taken in the order of their names and the result keeps the last error. Each name
    // removed therefore brings the one before it to light: first the directory, then the FIFO,
    // then the link.
    EXPECT_EQ(fill().error, ENXIO);
    ::unlink(file("20261220_08.txt").c_str());
    const FillResult link = fill();
    EXPECT_EQ(link.error, ELOOP);
    EXPECT_EQ(link.skipped, "20261220.txt");
}

TEST_F(TrendFill, UnreadableFilesAreReportedAndTheOthersRead) {
    write_file(file("20261220.txt"), readings(5));
    write_file(file("20261220_09.txt"), stamped(today(9, 0, 0), "+1 g"));
    // The function returns the errno to fail with, or 0 to let the open go through.
    files.refuse_open = [](const std::string& path, int) {
        return path.ends_with("/20261220.txt") ? EACCES : 0;
    };
    FillResult result = fill();
    EXPECT_EQ(result.error, EACCES);
    EXPECT_EQ(result.skipped, "20261220.txt");
    EXPECT_EQ(result.values, 1u);

    // A read that fails halfway keeps what was read before it.
    struct FailingReads : test::FaultyFileSystem {
        int reads = 0;
        ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
            // The first read succeeds and the second fails, so the daily file breaks off after its
            // first block. Later reads work again, and the 09 file is still read.
            if (++reads == 2) {
                errno = EIO;
                return -1;
            }
            return FaultyFileSystem::pread(fd, data, size, offset);
        }
    } failing;
    write_file(file("20261220.txt"), readings(100'000));
    // A new history, since the fixture's already holds the value from the first fill. The refusal
    // set above does not apply here either, as it belongs to the other file system object.
    TrendHistory partly;
    result = fill_from_data_files(request(), partly, {}, failing);
    EXPECT_EQ(result.error, EIO);
    // The 09 file gives one value by itself, so more than one shows that the part read before the
    // failure was kept.
    EXPECT_GT(result.values, 1u);
    EXPECT_LT(result.values, 100'000u);
    EXPECT_EQ(partly.value_count(), result.values);
}

// One daily name and 24 hourly ones make 25. The order matters to the filling, whose unit and
// error are those of the last file concerned.
TEST(DayDataFileNames, DailyThenEachHour) {
    const std::vector<std::string> names = day_data_file_names(kDay);
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names.front(), "20261220.txt");
    EXPECT_EQ(names[1], "20261220_00.txt");
    EXPECT_EQ(names.back(), "20261220_23.txt");
}

}  // namespace
}  // namespace sorvanta
