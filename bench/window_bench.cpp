// SPDX-License-Identifier: GPL-3.0-or-later
// The window path as a user runs it: the real program binary with its main window on an X
// server, the real serial component on a pseudo-terminal aliased as COM1 (or, with --tcp, the
// network port on a plain TCP server of the bench's on loopback, as on a device server), driven
// from outside by clicks (xdotool) and measured from /proc. Run through bench/window_bench.sh,
// which starts a virtual X server; by hand: build/bench/window_bench [options] with DISPLAY set.
//
// Phases: idle while stopped; START, then lines to synchronise on until the day file is made;
// idle while receiving with no input; a burst of numbered lines as fast as the line takes them;
// lines paced at a wire's rate, with the stamps compared to the moment each line was sent;
// STOP, idle again, END. Every line is read back from the data files: once each, in order.
// With --trend the trend window is opened once synchronised and stays open, following; with
// --monitor the line monitor likewise, following the newest line.
//
// Runs of their own instead of the burst and the paced lines, for a program left alone:
// --outage-seconds, a full disk for that long under lines paced at 115,200 baud on a line that
// refuses what is not read in time (the data directory is a small tmpfs of its own, filled up
// and freed again: needs root); --long-line-mb, that many megabytes without a line end;
// --poll-seconds, an instrument that answers only when asked, the program set (in its settings
// file) to ask it every --poll-every seconds.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/line_feed.h"
#include "bench/process_figures.h"
#include "bench/record_files.h"
#include "pty/pty_instrument.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kUsage =
    "Usage: window_bench [--lines L] [--pace-seconds S] [--pace-baud B] [--idle-seconds S]\n"
    "                    [--bare-records] [--trend | --trend-minute] [--monitor] [--tcp]\n"
    "                    [--program PATH]\n"
    "Runs the program's main window on the X server of DISPLAY with a pseudo-terminal as COM1\n"
    "and prints its figures. bench/window_bench.sh runs it on a virtual X server.\n"
    "\n"
    "  --lines L         lines in the burst (default 100000)\n"
    "  --pace-seconds S  seconds of lines paced at the wire's rate (default 10; 0: none)\n"
    "  --pace-baud B     the wire's speed, 8N1 (default 921600)\n"
    "  --idle-seconds S  length of each idle phase (default 5)\n"
    "  --bare-records    leave stamping off (the program's start setting); no stamp figures\n"
    "  --trend           open the trend window (the Trend button) once synchronised, and\n"
    "                    leave it following its first span, the last 10 minutes\n"
    "  --trend-minute    the same, following the last minute: drawn ten times a second\n"
    "  --monitor         open the line monitor (the Monitor button) once synchronised, and\n"
    "                    leave it following the newest line\n"
    "  --tcp             the lines come from a plain TCP server on loopback instead, the\n"
    "                    program's port tcp://127.0.0.1:PORT, as from a device server\n"
    "  --program PATH    the program to run (default: sorvanta beside the bench's folder)\n"
    "  --outage-seconds S  instead of the burst and the paced lines: the data directory's disk\n"
    "                    full for S seconds under lines paced at 115,200 baud on a line that\n"
    "                    refuses what is not taken in time; bytes refused, records missing and\n"
    "                    doubled (needs root: the data directory is a small tmpfs)\n"
    "  --long-line-mb M  instead of the burst and the paced lines: M megabytes without a line\n"
    "                    end, then one; peak resident memory and every byte in the files\n"
    "  --poll-seconds S  instead of the burst and the paced lines: S seconds of an instrument\n"
    "                    that answers only when asked, asked SI CR LF (the settings file's\n"
    "                    request); requests, answers recorded and lost, the program's CPU and\n"
    "                    how late each request came against its schedule\n"
    "  --poll-every S    seconds between requests, 0.1 to 86400 (default 0.1)\n";

// Where the main window and the Settings window keep their controls, in pixels of their
// client areas: the centres of the layouts' boxes.
struct Point {
    int x;
    int y;
};
constexpr Point kStart{72, 292};
constexpr Point kStop{200, 292};
constexpr Point kSetting{328, 292};
constexpr Point kEnd{456, 292};
constexpr Point kDateTimeBox{76, 40};
constexpr Point kMilliSecondBox{160, 40};
constexpr Point kClose{320, 220};
constexpr Point kTrend{432, 32};
constexpr Point kMonitor{481, 32};
// In the trend window: its first span button, the last minute.
constexpr Point kTrendMinute{45, 25};

constexpr auto kWindowLimit = 20s;     // for the window to appear
constexpr auto kPortLimit = 10s;       // for the port to open or close after a click
constexpr auto kFirstFileLimit = 30s;  // for the day file after START
constexpr auto kStallLimit = 15s;      // no new record for this long: lines were lost
constexpr auto kSettle = 1s;           // after the window appears and after synchronising
constexpr auto kEndLimit = 10s;        // for the program to end after END
constexpr auto kSyncEvery = 50ms;
constexpr auto kPollEvery = 2ms;

struct Options {
    std::uint64_t lines = 100000;
    double pace_seconds = 10;
    double pace_baud = 921600;
    double idle_seconds = 5;
    bool stamped = true;
    bool tcp = false;  // the lines come over a loopback TCP connection
    // The trend window open through the runs: 0 none, else its span in minutes.
    int trend_minutes = 0;
    bool monitor = false;  // the line monitor open through the runs
    std::string program;
    double outage_seconds = 0;
    std::uint64_t long_line_mb = 0;
    double poll_seconds = 0;
    double poll_every = 0.1;
};

// What the polled instrument is asked, as the program sends it and as its settings file holds it.
constexpr std::string_view kRequest = "SI\r\n";
constexpr const char* kRequestSetting = "\"SI\\\\r\\\\n\"";
// Answers the synchronisation skips: START skips three line ends.
constexpr std::uint64_t kSkippedAnswers = 3;

constexpr double kOutageBaud = 115200;
constexpr auto kBeforeOutage = 3s;  // lines written before the disk fills, and after it frees
constexpr std::uintmax_t kDataRoom = std::uintmax_t{128} << 20;  // the tmpfs beside the program

// A tmpfs mounted for the run, taken away with it.
class ScratchMount {
  public:
    ScratchMount() = default;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount() {
        if (!dir_.empty()) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
    }
    bool mount(const std::string& dir, std::uintmax_t bytes, std::string& error) {
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            error = "cannot mount a tmpfs on " + dir + ": " + std::strerror(errno) +
                    " (the outage run needs root)";
            return false;
        }
        dir_ = dir;
        return true;
    }

  private:
    std::string dir_;
};

// Fills a file system up with one file until it refuses more (ENOSPC), and frees it again.
class DiskFiller {
  public:
    explicit DiskFiller(std::string path) : path_(std::move(path)) {}
    ~DiskFiller() { free(); }
    DiskFiller(const DiskFiller&) = delete;
    DiskFiller& operator=(const DiskFiller&) = delete;
    // True once the file system is full.
    bool fill() {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const std::string block(1 << 16, 'f');
        bool full = false;
        while (!full) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            full = n < 0 ? errno == ENOSPC : n < static_cast<ssize_t>(block.size());
            if (n < 0 && errno != ENOSPC) {
                break;
            }
        }
        ::close(fd);
        return full;
    }
    void free() { ::unlink(path_.c_str()); }

  private:
    std::string path_;
};

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

template <typename Condition>
bool wait_until(Condition done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = 20ms) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

std::optional<std::string> window_of(pid_t pid, const std::string& caption_pattern) {
    const ToolResult found = run_tool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                       std::to_string(pid), "--name", caption_pattern});
    if (found.exit_status != 0 || found.out.empty()) {
        return std::nullopt;
    }
    return found.out.substr(0, found.out.find('\n'));
}

bool click(const std::string& window, Point at) {
    return run_tool({"xdotool", "mousemove", "--window", window, std::to_string(at.x),
                     std::to_string(at.y), "click", "1"})
               .exit_status == 0;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

void print_figure(const char* name, const std::string& value) {
    std::printf("%-38s %s\n", name, value.c_str());
    std::fflush(stdout);
}

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The machine's load averages (1, 5 and 15 minutes) and its cores: what the figures were
// measured beside.
std::string machine_load() {
    std::ifstream file("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    file >> one >> five >> fifteen;
    return format("%.2f %.2f %.2f on %u cores", one, five, fifteen,
                  std::thread::hardware_concurrency());
}

std::string load_text(const std::optional<Rates>& rates) {
    if (!rates) {
        return "(the program is gone)";
    }
    return format("%.2f %% of one core, %.0f wakeups/s", rates->cpu_percent,
                  rates->wakeups_per_second);
}

class WindowBench {
  public:
    explicit WindowBench(Options options) : options_(std::move(options)) {}
    int run();

  private:
    int fail(const std::string& why);
    bool start_program();
    bool turn_stamps_on();
    bool open_trend();
    bool open_monitor();
    std::optional<Rates> idle_phase();
    // Lines until `until` records are on disk; false when none came for kStallLimit.
    bool wait_for_records(std::uint64_t until, Clock::time_point* last_seen);
    bool burst();
    bool paced();
    void check_all();
    bool outage();
    bool long_line();
    // The settings file the program starts with, for a polled instrument.
    bool write_request_settings();
    bool polled();
    // Peak memory, STOP, idle again, END: the run's last phases.
    int stop_and_end();

    Options options_;
    // XDG_CONFIG_HOME is its scratch directory, where the settings file goes too.
    test::AliasedInstrument com1_;
    std::unique_ptr<LineFeed> feed_;
    test::TempDir scratch_;
    std::string data_dir_;
    std::string log_path_;
    std::optional<ChildProcess> program_;
    std::optional<pid_t> x_server_;
    std::string window_;
    std::optional<RecordCounter> counter_;
    std::uint64_t base_records_ = 0;  // the sync records before line 1
    std::uint64_t lines_sent_ = 0;
    std::vector<double> paced_sent_ms_;
    bool all_well_ = true;
    ScratchMount data_mount_;
};

int WindowBench::fail(const std::string& why) {
    std::fprintf(stderr, "window_bench: %s\n", why.c_str());
    std::ifstream log(log_path_);
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    if (!text.empty()) {
        std::fprintf(stderr, "The program's output:\n%s\n",
                     text.substr(text.size() > 4000 ? text.size() - 4000 : 0).c_str());
    }
    return 1;
}

bool WindowBench::start_program() {
    // Data files go beside the program, so it runs from a copy in a scratch directory.
    data_dir_ = scratch_.file("data");
    log_path_ = scratch_.file("program.log");
    std::error_code ec;
    fs::create_directories(data_dir_, ec);
    if (options_.outage_seconds > 0) {
        std::string error;
        const std::uintmax_t program_bytes = fs::file_size(options_.program, ec);
        if (!data_mount_.mount(data_dir_, program_bytes + kDataRoom, error)) {
            std::fprintf(stderr, "window_bench: %s\n", error.c_str());
            return false;
        }
    }
    const std::string copy = data_dir_ + "/sorvanta";
    fs::copy_file(options_.program, copy, ec);
    if (ec) {
        std::fprintf(stderr, "window_bench: cannot copy %s: %s\n", options_.program.c_str(),
                     ec.message().c_str());
        return false;
    }
    if (options_.tcp) {
        // The port the program connects to, as the settings file gives it.
        fs::create_directories(com1_.config().file("sorvanta"), ec);
        std::ofstream(com1_.config().file("sorvanta/sorvanta.conf"))
            << "[settings]\nport=" << feed_->port() << "\n";
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::string error;
    std::optional<ChildProcess> started = ChildProcess::start({copy}, log_path_, error);
    if (!started) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return false;
    }
    program_.emplace(std::move(*started));
    counter_.emplace(data_dir_);
    return true;
}

bool WindowBench::turn_stamps_on() {
    if (!click(window_, kSetting)) {
        return false;
    }
    std::optional<std::string> settings;
    if (!wait_until(
            [&] { return (settings = window_of(program_->pid(), "^Setting$")).has_value(); },
            kWindowLimit, 100ms)) {
        return false;
    }
    // Stamping is off at start, so the Date/Time box starts unticked and Mili Second disabled
    // until Date/Time is ticked. The records show afterwards whether the stamps took.
    std::this_thread::sleep_for(300ms);
    if (!click(*settings, kDateTimeBox) || !click(*settings, kMilliSecondBox) ||
        !click(*settings, kClose)) {
        return false;
    }
    return wait_until([&] { return !window_of(program_->pid(), "^Setting$").has_value(); },
                      kWindowLimit, 100ms);
}

bool WindowBench::open_trend() {
    if (!click(window_, kTrend)) {
        return false;
    }
    std::optional<std::string> trend;
    if (!wait_until([&] { return (trend = window_of(program_->pid(), "^Trend$")).has_value(); },
                    kWindowLimit, 100ms)) {
        return false;
    }
    // Beside the main window, whose buttons the later clicks must find uncovered.
    if (run_tool({"xdotool", "windowmove", *trend, "560", "0"}).exit_status != 0) {
        return false;
    }
    std::this_thread::sleep_for(300ms);
    if (options_.trend_minutes == 1 && !click(*trend, kTrendMinute)) {
        return false;
    }
    print_figure("trend:", format("open, following the last %d minute%s", options_.trend_minutes,
                                  options_.trend_minutes == 1 ? "" : "s"));
    return true;
}

bool WindowBench::open_monitor() {
    if (!click(window_, kMonitor)) {
        return false;
    }
    std::optional<std::string> monitor;
    if (!wait_until(
            [&] { return (monitor = window_of(program_->pid(), "^Line monitor$")).has_value(); },
            kWindowLimit, 100ms)) {
        return false;
    }
    // Clear of the main window, whose buttons the later clicks must find uncovered; below it
    // when the trend stands beside it.
    const char* x = options_.trend_minutes > 0 ? "0" : "560";
    const char* y = options_.trend_minutes > 0 ? "380" : "0";
    if (run_tool({"xdotool", "windowmove", *monitor, x, y}).exit_status != 0) {
        return false;
    }
    print_figure("monitor:", "open, following the newest line");
    return true;
}

std::optional<Rates> WindowBench::idle_phase() {
    const auto from = sample_process(program_->pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(options_.idle_seconds));
    const auto to = sample_process(program_->pid());
    if (!from || !to) {
        return std::nullopt;
    }
    return rates_between(*from, *to);
}

bool WindowBench::wait_for_records(std::uint64_t until, Clock::time_point* last_seen) {
    std::uint64_t seen = counter_->count();
    auto progress = Clock::now();
    while (seen < until) {
        std::this_thread::sleep_for(kPollEvery);
        const std::uint64_t now_seen = counter_->count();
        if (now_seen != seen) {
            seen = now_seen;
            progress = Clock::now();
        } else if (Clock::now() - progress > kStallLimit || !program_->running()) {
            *last_seen = progress;
            return false;
        }
    }
    *last_seen = Clock::now();
    return true;
}

bool WindowBench::burst() {
    std::string blast;
    blast.reserve(options_.lines * kLineBytes);
    for (std::uint64_t i = 1; i <= options_.lines; ++i) {
        blast += numbered_line(i);
        blast += "\r\n";
    }
    std::atomic<bool> quit{false};
    const auto program0 = sample_process(program_->pid());
    const auto x0 = x_server_ ? sample_process(*x_server_) : std::nullopt;
    const auto start = Clock::now();
    std::thread writer([&] { write_fast(*feed_, blast, quit); });
    Clock::time_point last_seen;
    const bool complete = wait_for_records(base_records_ + options_.lines, &last_seen);
    const auto program1 = sample_process(program_->pid());
    const auto x1 = x_server_ ? sample_process(*x_server_) : std::nullopt;
    quit.store(true);
    writer.join();
    lines_sent_ = options_.lines;

    const RecordCheck check = check_records(data_dir_, options_.lines, options_.stamped);
    const double seconds = seconds_between(start, last_seen);
    const double records = static_cast<double>(std::max<std::uint64_t>(check.in_order, 1));
    print_figure("burst, records in the files in order:",
                 format("%llu of %llu (lost or wrong: %llu)%s%s",
                        static_cast<unsigned long long>(check.in_order),
                        static_cast<unsigned long long>(options_.lines),
                        static_cast<unsigned long long>(options_.lines - check.in_order),
                        check.problem.empty() ? "" : " - ", check.problem.c_str()));
    print_figure("burst, time to receive them:",
                 format("%.3f s%s", seconds, complete ? "" : " (stopped waiting: no new record)"));
    print_figure("records per second:",
                 format("%.0f", static_cast<double>(check.in_order) / seconds));
    if (program0 && program1) {
        print_figure("CPU per record, program:",
                     format("%.2f us (all threads)",
                            (program1->cpu_seconds - program0->cpu_seconds) * 1e6 / records));
    }
    if (x0 && x1) {
        print_figure("CPU per record, X server:",
                     format("%.2f us (painting; not in the program's figure)",
                            (x1->cpu_seconds - x0->cpu_seconds) * 1e6 / records));
    }
    return complete && check.problem.empty();
}

bool WindowBench::paced() {
    const double bytes_per_second = options_.pace_baud / 10.0;  // 8N1: ten bits a byte
    const auto count = static_cast<std::uint64_t>(
        std::llround(options_.pace_seconds * bytes_per_second / static_cast<double>(kLineBytes)));
    if (count == 0) {
        return true;
    }
    const std::uint64_t first = lines_sent_ + 1;
    const auto program0 = sample_process(program_->pid());
    const auto x0 = x_server_ ? sample_process(*x_server_) : std::nullopt;
    const auto start = Clock::now();
    const PacedLines sent = write_paced(*feed_, first, count, bytes_per_second, kStallLimit);
    const double sending_seconds = seconds_between(start, Clock::now());
    paced_sent_ms_ = sent.first_byte_ms;
    const auto program1 = sample_process(program_->pid());
    const auto x1 = x_server_ ? sample_process(*x_server_) : std::nullopt;
    lines_sent_ += paced_sent_ms_.size();
    const std::uint64_t on_disk = counter_->count() - base_records_;
    const std::uint64_t behind = lines_sent_ - std::min(on_disk, lines_sent_);
    Clock::time_point last_seen;
    const bool complete = wait_for_records(base_records_ + lines_sent_, &last_seen);

    print_figure(
        "paced:",
        format("%.0f baud, %.0f lines/s for %.1f s, one line at a time", options_.pace_baud,
               bytes_per_second / static_cast<double>(kLineBytes), options_.pace_seconds));
    print_figure("paced, machine load after:", machine_load());
    print_figure("paced, lines sent:",
                 format("%zu in %.2f s", paced_sent_ms_.size(), sending_seconds));
    if (program0 && program1) {
        print_figure("paced, program:", load_text(rates_between(*program0, *program1)));
    }
    if (x0 && x1) {
        print_figure("paced, X server:",
                     format("%.2f %% of one core", rates_between(*x0, *x1).cpu_percent));
    }
    print_figure("paced, lines held up by a full buffer:",
                 format("%llu", static_cast<unsigned long long>(sent.held_up)));
    print_figure("paced, records not yet on disk:", format("%llu when the last line was sent%s",
                                                           static_cast<unsigned long long>(behind),
                                                           complete ? "" : "; some never came"));
    return complete;
}

void WindowBench::check_all() {
    const RecordCheck check = check_records(data_dir_, lines_sent_, options_.stamped);
    print_figure("all records in the files in order:",
                 format("%llu of %llu (lost or wrong: %llu)%s%s",
                        static_cast<unsigned long long>(check.in_order),
                        static_cast<unsigned long long>(lines_sent_),
                        static_cast<unsigned long long>(lines_sent_ - check.in_order),
                        check.problem.empty() ? "" : " - ", check.problem.c_str()));
    all_well_ = all_well_ && check.problem.empty();
    if (!options_.stamped || paced_sent_ms_.empty()) {
        return;
    }
    // Stamps are whole milliseconds, so a line stamped the moment it came reads up to 1 ms
    // early.
    std::vector<double> lag_ms;
    const std::size_t first = options_.lines;
    for (std::size_t i = 0; i < paced_sent_ms_.size() && first + i < check.stamp_ms.size(); ++i) {
        lag_ms.push_back(check.stamp_ms[first + i] - paced_sent_ms_[i]);
    }
    if (lag_ms.empty()) {
        return;
    }
    const auto within = std::count_if(lag_ms.begin(), lag_ms.end(),
                                      [](double lag) { return lag > -1.0 && lag <= 2.0; });
    print_figure(
        "paced, stamp minus first byte sent:",
        format("median %.2f ms, 99 %% %.2f ms, 99.9 %% %.2f ms, max %.2f ms, min %.2f ms",
               percentile(lag_ms, 0.5), percentile(lag_ms, 0.99), percentile(lag_ms, 0.999),
               percentile(lag_ms, 1.0), percentile(lag_ms, 0.0)));
    print_figure("paced, stamps within 2 ms:",
                 format("%.2f %% of %zu records",
                        100.0 * static_cast<double>(within) / static_cast<double>(lag_ms.size()),
                        lag_ms.size()));
}

// Lines paced at 115,200 baud, as an instrument without flow control sends them: what the line
// does not take at once is refused and lost, as a serial line's receiver drops what it has no
// room for. The disk fills up after kBeforeOutage and is freed outage_seconds later.
bool WindowBench::outage() {
    const double bytes_per_second = kOutageBaud / 10.0;
    const double line_seconds = static_cast<double>(kLineBytes) / bytes_per_second;
    const auto outage_length = std::chrono::duration<double>(options_.outage_seconds);
    DiskFiller filler(data_dir_ + "/filler");
    std::uint64_t refused = 0;
    std::uint64_t sent = 0;
    bool filled = false;
    bool freed = false;
    const auto start = Clock::now();
    const auto fill_at = start + kBeforeOutage;
    const auto free_at = fill_at + std::chrono::duration_cast<Clock::duration>(outage_length);
    const auto end_at = free_at + kBeforeOutage;
    std::optional<ProcessSample> during;
    for (std::uint64_t i = 0;; ++i) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(line_seconds * i));
        if (due >= end_at || !program_->running()) {
            break;
        }
        std::this_thread::sleep_until(due);
        if (!filled && Clock::now() >= fill_at) {
            filled = filler.fill();
            during = sample_process(program_->pid());
            if (!filled) {
                std::fprintf(stderr, "window_bench: the tmpfs did not fill up\n");
            }
        }
        if (filled && !freed && Clock::now() >= free_at) {
            filler.free();
            freed = true;
        }
        const std::string line = numbered_line(lines_sent_ + i + 1) + "\r\n";
        const std::size_t took = feed_->write_some(line);
        refused += line.size() - took;
        ++sent;
    }
    const auto program1 = sample_process(program_->pid());
    lines_sent_ += sent;
    Clock::time_point last_seen;
    (void)wait_for_records(base_records_ + lines_sent_, &last_seen);
    const NumberTally tally = tally_numbers(data_dir_, lines_sent_, options_.stamped);
    const ToolResult boxes = run_tool({"xdotool", "search", "--all", "--pid",
                                       std::to_string(program_->pid()), "--name", "^Sorvanta$"});
    const auto count_lines = [](const std::string& text) {
        return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    };

    print_figure("outage:",
                 format("disk full for %.0f s under %.0f lines/s (115,200 baud), "
                        "%.0f s of lines before and after",
                        options_.outage_seconds, bytes_per_second / static_cast<double>(kLineBytes),
                        std::chrono::duration<double>(kBeforeOutage).count()));
    print_figure("outage, lines sent:", format("%llu", static_cast<unsigned long long>(sent)));
    print_figure("outage, bytes refused by the line:",
                 format("%llu", static_cast<unsigned long long>(refused)));
    print_figure("outage, records on disk:", format("%llu (%llu not numbered lines)",
                                                    static_cast<unsigned long long>(tally.records),
                                                    static_cast<unsigned long long>(tally.other)));
    print_figure("outage, lines missing:",
                 format("%llu", static_cast<unsigned long long>(tally.missing)));
    print_figure("outage, lines doubled:",
                 format("%llu", static_cast<unsigned long long>(tally.doubled)));
    print_figure("outage, message boxes standing:",
                 format("%ld", boxes.exit_status == 0 ? count_lines(boxes.out) : 0L));
    if (during && program1) {
        print_figure("outage, program while the disk was full:",
                     load_text(rates_between(*during, *program1)));
    }
    if (!tally.problem.empty()) {
        print_figure("outage, files:", tally.problem);
    }
    return filled && refused == 0 && tally.missing == 0 && tally.doubled == 0 &&
           tally.problem.empty();
}

// Megabytes without a line end as fast as the line takes them, then a line end: the program
// makes a record of every mebibyte, and its memory must stay near where it was.
bool WindowBench::long_line() {
    const std::uint64_t bytes = options_.long_line_mb * 1000000;
    const std::uint64_t before_kib = peak_resident_kib(program_->pid());
    std::string chunk(1 << 16, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        chunk[i] = static_cast<char>('!' + i % 89);
    }
    std::atomic<bool> quit{false};
    const auto program0 = sample_process(program_->pid());
    const auto start = Clock::now();
    std::thread writer([&] {
        for (std::uint64_t sent = 0; sent < bytes && !quit.load();) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes - sent));
            write_fast(*feed_, std::string_view(chunk).substr(0, n), quit);
            sent += n;
        }
        write_fast(*feed_, "\r\n", quit);
    });
    // A record for every mebibyte and one for the rest.
    const std::uint64_t records = bytes / (std::uint64_t{1} << 20) + 1;
    Clock::time_point last_seen;
    const bool complete = wait_for_records(base_records_ + records, &last_seen);
    const auto program1 = sample_process(program_->pid());
    quit.store(true);
    writer.join();
    const std::uint64_t peak_kib = peak_resident_kib(program_->pid());
    const NumberTally tally = tally_numbers(data_dir_, 0, options_.stamped);

    print_figure("long line:", format("%llu MB without a line end, then one",
                                      static_cast<unsigned long long>(options_.long_line_mb)));
    print_figure("long line, time to receive it:",
                 format("%.2f s%s", seconds_between(start, last_seen),
                        complete ? "" : " (stopped waiting: no new record)"));
    print_figure("long line, records on disk:",
                 format("%llu holding %llu bytes (%llu sent)",
                        static_cast<unsigned long long>(tally.records),
                        static_cast<unsigned long long>(tally.record_bytes),
                        static_cast<unsigned long long>(bytes)));
    print_figure(
        "long line, peak resident memory:",
        format("%.1f MiB (VmHWM; %.1f MiB before the line)", static_cast<double>(peak_kib) / 1024.0,
               static_cast<double>(before_kib) / 1024.0));
    if (program0 && program1) {
        print_figure("long line, CPU per megabyte:",
                     format("%.1f ms", (program1->cpu_seconds - program0->cpu_seconds) * 1e3 /
                                           static_cast<double>(options_.long_line_mb)));
    }
    return complete && tally.record_bytes == bytes && tally.problem.empty();
}

bool WindowBench::write_request_settings() {
    const std::string dir = com1_.config().file("sorvanta");
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::ofstream file(dir + "/sorvanta.conf", std::ios::binary | std::ios::trunc);
    file << "[settings]\nrequest=" << kRequestSetting
         << "\nrequest_interval=" << format("%.3f", options_.poll_every) << "\n";
    return static_cast<bool>(file);
}

// START with an instrument that answers only when asked: each request read from the line gets
// "sync" for the three line ends START skips, then the next numbered line. When each request came
// is noted, to set against its schedule: the first, sent at START, then one every interval.
bool WindowBench::polled() {
    PtyInstrument& instrument = com1_.instrument();
    std::atomic<bool> quit{false};
    std::atomic<bool> silent{false};         // requests are read but not answered
    std::atomic<std::uint64_t> answered{0};  // numbered answers
    std::atomic<std::uint64_t> unanswered{0};
    std::vector<Clock::time_point> asked;
    std::thread balance([&] {
        std::string heard;
        while (!quit.load() && instrument.live()) {
            pollfd readable{instrument.master_fd(), POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0) {
                continue;
            }
            const auto at = Clock::now();
            heard += instrument.read_available();
            for (std::size_t found = heard.find(kRequest); found != std::string::npos;
                 found = heard.find(kRequest)) {
                heard.erase(0, found + kRequest.size());
                if (silent.load()) {
                    ++unanswered;
                    continue;
                }
                asked.push_back(at);
                const std::uint64_t n = asked.size();
                const std::string answer = n <= kSkippedAnswers
                                               ? std::string(kSyncLine)
                                               : numbered_line(n - kSkippedAnswers);
                instrument.write_all(answer + "\r\n", 1s);
                if (n > kSkippedAnswers) {
                    answered.store(n - kSkippedAnswers);
                }
            }
        }
    });
    const auto quit_balance = [&] {
        quit.store(true);
        balance.join();
    };
    // Listening already, so the request START sends is heard as it comes.
    if (!click(window_, kStart) ||
        !wait_until([&] { return holds_open(program_->pid(), instrument.slave_path()); },
                    kPortLimit)) {
        quit_balance();
        std::fprintf(stderr, "window_bench: START did not open the port\n");
        return false;
    }
    if (!wait_until([&] { return has_data_file(data_dir_); }, kFirstFileLimit)) {
        quit_balance();
        std::fprintf(stderr, "window_bench: no data file appeared: is the request answered?\n");
        return false;
    }
    const auto program0 = sample_process(program_->pid());
    const auto x0 = x_server_ ? sample_process(*x_server_) : std::nullopt;
    std::this_thread::sleep_for(std::chrono::duration<double>(options_.poll_seconds));
    const auto program1 = sample_process(program_->pid());
    const auto x1 = x_server_ ? sample_process(*x_server_) : std::nullopt;
    // Then the instrument says nothing: the program's cost of asking alone, with no record.
    silent.store(true);
    Clock::time_point last_seen;
    (void)wait_for_records(answered.load(), &last_seen);
    const auto quiet_span = std::min(std::chrono::duration<double>(options_.poll_seconds),
                                     std::chrono::duration<double>(10));
    const auto quiet0 = sample_process(program_->pid());
    std::this_thread::sleep_for(quiet_span);
    const auto quiet1 = sample_process(program_->pid());
    quit_balance();
    const std::uint64_t answers = answered.load();
    const RecordCheck check = check_records(data_dir_, answers, options_.stamped);

    const auto interval = std::chrono::duration<double>(options_.poll_every);
    std::vector<double> late_ms;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const auto due = asked.front() + std::chrono::duration_cast<Clock::duration>(interval * k);
        late_ms.push_back(std::chrono::duration<double, std::milli>(asked[k] - due).count());
    }
    print_figure("polled:", format("asked %s every %.3f s for %.0f s", "SI CR LF",
                                   options_.poll_every, options_.poll_seconds));
    print_figure("polled, requests the instrument got:", format("%zu", asked.size()));
    print_figure("polled, answers recorded in order:",
                 format("%llu of %llu (lost or wrong: %llu)%s%s",
                        static_cast<unsigned long long>(check.in_order),
                        static_cast<unsigned long long>(answers),
                        static_cast<unsigned long long>(answers - check.in_order),
                        check.problem.empty() ? "" : " - ", check.problem.c_str()));
    print_figure(
        "polled, request behind its schedule:",
        format("median %.2f ms, 99 %% %.2f ms, max %.2f ms, min %.2f ms", percentile(late_ms, 0.5),
               percentile(late_ms, 0.99), percentile(late_ms, 1.0), percentile(late_ms, 0.0)));
    if (program0 && program1) {
        print_figure("polled, program:", load_text(rates_between(*program0, *program1)));
    }
    if (x0 && x1) {
        print_figure("polled, X server:", load_text(rates_between(*x0, *x1)));
    }
    if (quiet0 && quiet1) {
        print_figure("polled, no answers:",
                     format("%s over %.0f s, %llu requests",
                            load_text(rates_between(*quiet0, *quiet1)).c_str(), quiet_span.count(),
                            static_cast<unsigned long long>(unanswered.load())));
    }
    return check.problem.empty() && check.in_order == answers && answers > 0;
}

int WindowBench::run() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return fail("DISPLAY is not set: run bench/window_bench.sh, which starts an X server");
    }
    if (!com1_.aliased()) {
        return fail("cannot alias the pseudo-terminal as COM1: " + com1_.error());
    }
    if (options_.poll_seconds > 0 && !write_request_settings()) {
        return fail("cannot write the program's settings file");
    }
    if (options_.tcp) {
        feed_ = std::make_unique<TcpFeed>();
    } else {
        feed_ = std::make_unique<PtyFeed>(com1_.instrument(), com1_.com_port());
    }
    if (!start_program()) {
        return 1;
    }
    x_server_ = find_x_server(display);
    const pid_t pid = program_->pid();
    std::optional<std::string> window;
    if (!wait_until([&] { return (window = window_of(pid, "^Sorvanta\\(")).has_value(); },
                    kWindowLimit, 100ms)) {
        return fail("the main window did not appear (is xdotool installed?)");
    }
    window_ = *window;
    print_figure("program:", options_.program + " (run as a copy in " + data_dir_ + ")");
    print_figure("machine load:", machine_load());
    print_figure("port:", feed_->port() + (options_.tcp ? " (a loopback TCP server of the bench's)"
                                                        : " (a pseudo-terminal)"));
    print_figure("lines:", format("%zu bytes, CR LF included; %s", kLineBytes,
                                  options_.stamped ? "stamped to the millisecond"
                                                   : "bare records, no stamps"));
    std::this_thread::sleep_for(kSettle);
    if (options_.stamped && !turn_stamps_on()) {
        return fail("could not set the stamps in the Setting window");
    }

    print_figure("idle, stopped:", load_text(idle_phase()));

    if (options_.poll_seconds > 0) {
        // The requests' answers are the lines to synchronise on.
        all_well_ = polled() && all_well_;
        if (!program_->running()) {
            return fail("the program ended while polled");
        }
        return stop_and_end();
    }
    if (!click(window_, kStart) || !wait_until([&] { return feed_->open_in(pid); }, kPortLimit)) {
        return fail("START did not open the port");
    }
    // The program discards what waits at START and skips up to the third line end; the first
    // record after that makes the day file. Lines are sent until the file is there, whatever
    // number of them that takes.
    if (!wait_until(
            [&] {
                feed_->write_all(std::string(kSyncLine) + "\r\n", 1s);
                return has_data_file(data_dir_);
            },
            kFirstFileLimit, kSyncEvery)) {
        return fail("no data file appeared after START");
    }
    std::this_thread::sleep_for(kSettle);
    const RecordCheck synced = check_records(data_dir_, 0, options_.stamped);
    if (!synced.problem.empty()) {
        return fail("after synchronising: " + synced.problem +
                    (options_.stamped ? " (did the Setting window's clicks take?)" : ""));
    }
    base_records_ = synced.sync_records;
    if (options_.trend_minutes > 0) {
        if (!open_trend()) {
            return fail("the trend window did not open");
        }
        std::this_thread::sleep_for(kSettle);
    }
    if (options_.monitor) {
        if (!open_monitor()) {
            return fail("the line monitor did not open");
        }
        std::this_thread::sleep_for(kSettle);
    }

    print_figure("idle, receiving with no input:", load_text(idle_phase()));

    const auto still_there = [&](const char* phase) {
        if (program_->running()) {
            return true;
        }
        std::fprintf(stderr, "window_bench: the program ended during the %s, with %s\n", phase,
                     describe_status(program_->status().value_or(0)).c_str());
        return false;
    };
    if (options_.outage_seconds > 0) {
        all_well_ = outage() && all_well_;
        if (!still_there("outage")) {
            return fail("no further phase can run");
        }
    } else if (options_.long_line_mb > 0) {
        all_well_ = long_line() && all_well_;
        if (!still_there("long line")) {
            return fail("no further phase can run");
        }
    } else {
        all_well_ = burst() && all_well_;
        if (!still_there("burst")) {
            return fail("no further phase can run");
        }
        if (options_.pace_seconds > 0) {
            all_well_ = paced() && all_well_;
            if (!still_there("paced lines")) {
                return fail("no further phase can run");
            }
        }
        check_all();
    }
    return stop_and_end();
}

int WindowBench::stop_and_end() {
    const pid_t pid = program_->pid();
    print_figure("peak resident memory:",
                 format("%.1f MiB (VmHWM)", static_cast<double>(peak_resident_kib(pid)) / 1024.0));

    if (!click(window_, kStop) || !wait_until([&] { return !feed_->open_in(pid); }, kPortLimit)) {
        return fail("STOP did not close the port");
    }
    print_figure("idle, stopped after the run:", load_text(idle_phase()));

    if (!click(window_, kEnd)) {
        return fail("cannot click END");
    }
    const std::optional<int> status = program_->wait_for(kEndLimit);
    if (!status) {
        return fail("the program did not end after END");
    }
    print_figure("END:", "the program ended with " + describe_status(*status));
    all_well_ = all_well_ && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    return all_well_ ? 0 : 2;
}

template <typename Number>
bool parse_number(std::string_view text, Number& value) {
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    return err == std::errc() && end == text.data() + text.size();
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    std::error_code ec;
    options.program =
        (fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "sorvanta").string();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--bare-records") {
            options.stamped = false;
            continue;
        }
        if (arg == "--tcp") {
            options.tcp = true;
            continue;
        }
        if (arg == "--trend" || arg == "--trend-minute") {
            options.trend_minutes = arg == "--trend" ? 10 : 1;
            continue;
        }
        if (arg == "--monitor") {
            options.monitor = true;
            continue;
        }
        const std::string_view value = i + 1 < argc ? argv[++i] : "";
        bool ok = false;
        if (arg == "--lines") {
            ok = parse_number(value, options.lines) && options.lines > 0;
        } else if (arg == "--pace-seconds") {
            ok = parse_number(value, options.pace_seconds) && options.pace_seconds >= 0 &&
                 options.pace_seconds <= 3600;
        } else if (arg == "--pace-baud") {
            ok = parse_number(value, options.pace_baud) && options.pace_baud >= 300 &&
                 options.pace_baud <= 1e8;
        } else if (arg == "--idle-seconds") {
            ok = parse_number(value, options.idle_seconds) && options.idle_seconds > 0 &&
                 options.idle_seconds <= 3600;
        } else if (arg == "--outage-seconds") {
            ok = parse_number(value, options.outage_seconds) && options.outage_seconds > 0 &&
                 options.outage_seconds <= 86400;
        } else if (arg == "--long-line-mb") {
            ok = parse_number(value, options.long_line_mb) && options.long_line_mb > 0 &&
                 options.long_line_mb <= 100000;
        } else if (arg == "--poll-seconds") {
            ok = parse_number(value, options.poll_seconds) && options.poll_seconds > 0 &&
                 options.poll_seconds <= 86400;
        } else if (arg == "--poll-every") {
            ok = parse_number(value, options.poll_every) && options.poll_every >= 0.1 &&
                 options.poll_every <= 86400;
        } else if (arg == "--program") {
            ok = !value.empty();
            options.program = std::string(value);
        }
        if (!ok) {
            std::fprintf(stderr, "window_bench: %s %s: not an option with a value it takes\n%s",
                         std::string(arg).c_str(), std::string(value).c_str(), kUsage);
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace
}  // namespace sorvanta::bench

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(sorvanta::bench::kUsage, stdout);
            return 0;
        }
    }
    const auto options = sorvanta::bench::parse_options(argc, argv);
    if (!options) {
        return 1;
    }
    // A program that ends while a line is written to it must not end the bench.
    ::signal(SIGPIPE, SIG_IGN);
    return sorvanta::bench::WindowBench(*options).run();
}
