// SPDX-License-Identifier: GPL-3.0-or-later
// The logger as a service runs it: build/sorvanta-logger as a process of its own, its records
// stamped to the millisecond into the data files (and not printed: --quiet), fed through a
// pseudo-terminal aliased as COM1 or, with --tcp, through a plain TCP server of the bench's on
// loopback that it reaches as tcp://127.0.0.1:PORT, as a device server. Measured from /proc.
// Run by hand: build/bench/logger_bench [--tcp] [--lines L] [--pace-seconds S] [--pace-baud B]
//
// Phases: START at once, lines to synchronise on until the day file is made; idle while
// receiving with no input; a burst of numbered lines as fast as the line takes them; lines
// paced at a wire's rate, with the stamps compared to the moment each line was sent; SIGTERM.
// Every line is read back from the data files: once each, in order.

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts the logger on a LineFeed, drives it through the phases and judges it by the records it
// leaves on disk. LoggerBench::run owns the order: the sync lines give base_records_, burst sends
// the lines numbered from 1, paced goes on from lines_sent_, and check_all reads the whole
// sequence back. Two readers of the data directory share the work: RecordCounter tells when enough
// records have come, check_records whether they are the right ones. Trouble in the set-up or a
// logger that will not end gives exit status 1, a bad result in a phase 2.
constexpr const char* kUsage =
    "Usage: logger_bench [--tcp] [--lines L] [--pace-seconds S] [--pace-baud B]\n"
    "                    [--idle-seconds S] [--program PATH]\n"
    "Runs sorvanta-logger on a pseudo-terminal as COM1, or with --tcp on a plain TCP server on\n"
    "loopback (tcp://127.0.0.1:PORT), and prints its figures.\n"
    "\n"
    "  --tcp             the lines come over TCP from a loopback server, as from a device server\n"
    "  --lines L         lines in the burst (default 500000)\n"
    "  --pace-seconds S  seconds of lines paced at the wire's rate (default 10; 0: none)\n"
    "  --pace-baud B     the wire's speed, 8N1 (default 921600)\n"
    "  --idle-seconds S  length of the idle phase (default 3)\n"
    "  --program PATH    the logger to run (default: sorvanta-logger beside the bench's folder)\n";

// These limits bound the waits, so a logger that hangs ends the run with a message or a failed
// figure and not with an endless wait.
constexpr auto kStartLimit = 10s;      // for the port to be open after the start
constexpr auto kFirstFileLimit = 30s;  // for the day file after the start
constexpr auto kStallLimit = 15s;      // no new record for this long: lines were lost
// Time for sync lines still on their way to reach the files before they are counted.
constexpr auto kSettle = 1s;
constexpr auto kEndLimit = 10s;
constexpr auto kSyncEvery = 50ms;
constexpr auto kPollEvery = 2ms;

struct Options {
    bool tcp = false;
    std::uint64_t lines = 500000;
    double pace_seconds = 10;
    double pace_baud = 921600;
    double idle_seconds = 3;
    std::string program;
};

void print_figure(const char* name, const std::string& value) {
    std::printf("%-38s %s\n", name, value.c_str());
    std::fflush(stdout);
}

// The pattern is passed on as a variable, so each caller must match its conversions to the
// argument types. Text beyond 255 characters is cut.
std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A sample is empty when the process could not be read, so either one missing leaves no rate to
// work out.
std::string load_text(const std::optional<ProcessSample>& from,
                      const std::optional<ProcessSample>& to) {
    if (!from || !to) {
        return "(the logger is gone)";
    }
    const Rates rates = rates_between(*from, *to);
    return format("%.2f %% of one core, %.0f wakeups/s", rates.cpu_percent,
                  rates.wakeups_per_second);
}

// Takes its own copy to sort and picks an existing value, rounding the position down: of 5 values,
// share 0.5 gives index 2, and 0.99 gives 3.96, so index 3. Share must lie between 0 and 1.
double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// The condition is tried before the clock is looked at, so it runs at least once. It may do work
// of its own: the callers accept the connection or send a sync line in it.
template <typename Condition>
bool wait_until(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class LoggerBench {
  public:
    explicit LoggerBench(Options options) : options_(std::move(options)) {}
    int run();

  private:
    int fail(const std::string& why) {
        std::fprintf(stderr, "logger_bench: %s\n", why.c_str());
        return 1;
    }
    // Waits until `until` records are on disk; false when none came for kStallLimit.
    bool wait_for_records(std::uint64_t until, Clock::time_point* last_seen);
    bool burst();
    bool paced();
    bool check_all();

    Options options_;
    // The order of the members matters. data_dir_ is built from scratch_, and feed_ may refer to
    // the instrument in com1_. Members are destroyed in reverse, so a logger still running after
    // an early return is killed before its line and its directories go.
    test::AliasedInstrument com1_;  // XDG_CONFIG_HOME is its scratch directory
    test::TempDir scratch_;
    std::string data_dir_ = scratch_.file("data");
    std::unique_ptr<LineFeed> feed_;
    std::optional<ChildProcess> logger_;
    std::optional<RecordCounter> counter_;
    // Sync records on disk before the burst. The counter includes them, so each target is this
    // plus the numbered lines: with 7 of them and a burst of 500000, the wait is for 500007.
    std::uint64_t base_records_ = 0;
    // The highest number sent so far; the next phase goes on from it, which keeps the numbering
    // unbroken for check_all.
    std::uint64_t lines_sent_ = 0;
    // Real time in ms at which each paced line's first byte went, in the order sent.
    std::vector<double> paced_sent_ms_;
};

// Each change in the count restarts the stall limit, so a slow logger may take as long as it
// needs. The wait also fails when the logger has ended. last_seen is set either way: to now on
// success, to the last progress on failure, so the time spent stalled does not count as receiving
// time.
bool LoggerBench::wait_for_records(std::uint64_t until, Clock::time_point* last_seen) {
    std::uint64_t seen = counter_->count();
    auto progress = Clock::now();
    while (seen < until) {
        std::this_thread::sleep_for(kPollEvery);
        const std::uint64_t now_seen = counter_->count();
        if (now_seen != seen) {
            seen = now_seen;
            progress = Clock::now();
        } else if (Clock::now() - progress > kStallLimit || !logger_->running()) {
            *last_seen = progress;
            return false;
        }
    }
    *last_seen = Clock::now();
    return true;
}

bool LoggerBench::burst() {
    // The whole burst is built in memory before the clock starts, so making the lines costs
    // nothing in the measured time.
    std::string blast;
    blast.reserve(options_.lines * kLineBytes);
    for (std::uint64_t i = 1; i <= options_.lines; ++i) {
        blast += numbered_line(i);
        blast += "\r\n";
    }
    std::atomic<bool> quit{false};
    const auto from = sample_process(logger_->pid());
    const auto start = Clock::now();
    // A thread of its own, since write_fast blocks while the line is full and this thread has to
    // watch the records meanwhile. It uses blast and quit by reference, so it must be joined
    // before they go.
    std::thread writer([&] { write_fast(*feed_, blast, quit); });
    Clock::time_point last_seen;
    const bool complete = wait_for_records(base_records_ + options_.lines, &last_seen);
    const auto to = sample_process(logger_->pid());
    // After a stall the writer may still be waiting for room; without this the join could wait on
    // a line nobody reads.
    quit.store(true);
    writer.join();
    // Set to the full burst even when records are missing, so check_all counts those as lost as
    // well.
    lines_sent_ = options_.lines;

    const RecordCheck check = check_records(data_dir_, options_.lines, true);
    const double seconds = std::chrono::duration<double>(last_seen - start).count();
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
    if (from && to) {
        // CPU seconds become microseconds shared among the records: 1.5 s over 500000 records is
        // 3.00 us. At least one record is assumed, which avoids a division by zero.
        print_figure("CPU per record:",
                     format("%.2f us (all threads)",
                            (to->cpu_seconds - from->cpu_seconds) * 1e6 /
                                static_cast<double>(std::max<std::uint64_t>(check.in_order, 1))));
    }
    return complete && check.problem.empty();
}

bool LoggerBench::paced() {
    const double bytes_per_second = options_.pace_baud / 10.0;  // 8N1: ten bits a byte
    // The nearest whole number of lines for the time asked: at 921600 baud the wire carries 92160
    // bytes/s, so 10 s hold 921600 / kLineBytes lines. A very short time can round to none, and
    // the phase then counts as passed.
    const auto count = static_cast<std::uint64_t>(
        std::llround(options_.pace_seconds * bytes_per_second / static_cast<double>(kLineBytes)));
    if (count == 0) {
        return true;
    }
    const auto from = sample_process(logger_->pid());
    const PacedLines sent =
        write_paced(*feed_, lines_sent_ + 1, count, bytes_per_second, kStallLimit);
    // Sampled before waiting for the last records, so the load covers the time of the pacing
    // alone.
    const auto to = sample_process(logger_->pid());
    paced_sent_ms_ = sent.first_byte_ms;
    // Only lines that went out whole have an entry, so a line cut short is not waited for.
    lines_sent_ += paced_sent_ms_.size();
    Clock::time_point last_seen;
    const bool complete = wait_for_records(base_records_ + lines_sent_, &last_seen);
    print_figure("paced:",
                 format("%.0f baud, %.0f lines/s for %.1f s", options_.pace_baud,
                        bytes_per_second / static_cast<double>(kLineBytes), options_.pace_seconds));
    print_figure("paced, logger:", load_text(from, to));
    print_figure("paced, lines held up by a full buffer:",
                 format("%llu", static_cast<unsigned long long>(sent.held_up)));
    return complete;
}

bool LoggerBench::check_all() {
    const RecordCheck check = check_records(data_dir_, lines_sent_, true);
    print_figure("all records in the files in order:",
                 format("%llu of %llu (lost or wrong: %llu)%s%s",
                        static_cast<unsigned long long>(check.in_order),
                        static_cast<unsigned long long>(lines_sent_),
                        static_cast<unsigned long long>(lines_sent_ - check.in_order),
                        check.problem.empty() ? "" : " - ", check.problem.c_str()));
    // Stamps are whole milliseconds, so a line stamped the moment it came reads up to 1 ms
    // early.
    std::vector<double> lag_ms;
    const std::size_t first = options_.lines;
    for (std::size_t i = 0; i < paced_sent_ms_.size() && first + i < check.stamp_ms.size(); ++i) {
        lag_ms.push_back(check.stamp_ms[first + i] - paced_sent_ms_[i]);
    }
    if (!lag_ms.empty()) {
        // The lower bound allows for the cut to whole milliseconds: a line sent at 1000.7 and
        // stamped 1000 has a lag of -0.7 and counts as within.
        const auto within = std::count_if(lag_ms.begin(), lag_ms.end(),
                                          [](double lag) { return lag > -1.0 && lag <= 2.0; });
        print_figure("paced, stamp minus first byte sent:",
                     format("median %.2f ms, 99 %% %.2f ms, max %.2f ms, min %.2f ms",
                            percentile(lag_ms, 0.5), percentile(lag_ms, 0.99),
                            percentile(lag_ms, 1.0), percentile(lag_ms, 0.0)));
        print_figure("paced, stamps within 2 ms:", format("%.2f %% of %zu records",
                                                          100.0 * static_cast<double>(within) /
                                                              static_cast<double>(lag_ms.size()),
                                                          lag_ms.size()));
    }
    return check.problem.empty();
}

// The steps build on each other and cannot be swapped freely: the feed must exist before the
// logger is told its port, the sync records must be counted before the burst, and memory must be
// read before SIGTERM.
int LoggerBench::run() {
    if (!com1_.aliased()) {
        return fail("cannot alias the pseudo-terminal as COM1: " + com1_.error());
    }
    if (options_.tcp) {
        // The server listens as soon as it is constructed, so the logger can connect the moment it
        // starts.
        feed_ = std::make_unique<TcpFeed>();
    } else {
        feed_ = std::make_unique<PtyFeed>(com1_.instrument(), com1_.com_port());
    }
    std::error_code ec;
    fs::create_directories(data_dir_, ec);
    std::string error;
    // --speed stays at 921600 whatever --pace-baud says; the pace comes from write_paced alone.
    std::optional<ChildProcess> started =
        ChildProcess::start({options_.program, "--port", feed_->port(), "--speed", "921600",
                             "--stamp", "milliseconds", "--quiet", "--data-directory", data_dir_},
                            scratch_.file("logger.log"), error);
    if (!started) {
        return fail(error);
    }
    logger_.emplace(std::move(*started));
    counter_.emplace(data_dir_);
    print_figure("logger:", options_.program);
    print_figure("port:", feed_->port() + (options_.tcp ? " (a loopback TCP server of the bench's)"
                                                        : " (a pseudo-terminal)"));
    print_figure("lines:",
                 format("%zu bytes, CR LF included; stamped to the millisecond", kLineBytes));
    const pid_t pid = logger_->pid();
    // Polling open_in is also what accepts the connection over TCP; until it has done so, the feed
    // is not live and nothing can be written.
    if (!wait_until([&] { return feed_->open_in(pid); }, kStartLimit)) {
        return fail("the logger did not open the port");
    }
    if (!wait_until(
            [&] {
                // Sent again on each try, since lines that come before the logger is ready may
                // leave no record. How many did is learnt from the files afterwards.
                feed_->write_all(std::string(kSyncLine) + "\r\n", 1s);
                std::this_thread::sleep_for(kSyncEvery);
                return has_data_file(data_dir_);
            },
            kFirstFileLimit)) {
        return fail("no data file appeared after the start");
    }
    std::this_thread::sleep_for(kSettle);
    // No numbered line is expected yet, so a problem here comes from the synchronising and would
    // spoil every later count.
    const RecordCheck synced = check_records(data_dir_, 0, true);
    if (!synced.problem.empty()) {
        return fail("after synchronising: " + synced.problem);
    }
    base_records_ = synced.sync_records;

    const auto idle_from = sample_process(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(options_.idle_seconds));
    print_figure("idle, receiving with no input:", load_text(idle_from, sample_process(pid)));

    bool all_well = burst();
    if (options_.pace_seconds > 0) {
        // paced() stands first so that it runs even after a failed burst; check_all below is
        // called the same way, and all figures are printed.
        all_well = paced() && all_well;
    }
    all_well = check_all() && all_well;
    // Read while the process is alive: once it has ended, /proc no longer gives its memory.
    print_figure("peak resident memory:",
                 format("%.1f MiB (VmHWM)", static_cast<double>(peak_resident_kib(pid)) / 1024.0));

    ::kill(pid, SIGTERM);
    const std::optional<int> status = logger_->wait_for(kEndLimit);
    if (!status) {
        return fail("the logger did not end after SIGTERM");
    }
    print_figure("SIGTERM:", "the logger ended with " + describe_status(*status));
    // Ending by a signal is a failure too: the logger has to handle SIGTERM and exit with status
    // 0.
    all_well = all_well && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    return all_well ? 0 : 2;
}

// The whole text must be the number: "12x" and an empty text are refused, as is "-1" for an
// unsigned type.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    return err == std::errc() && end == text.data() + text.size();
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    std::error_code ec;
    // Two levels up from the bench's own binary: build/bench/logger_bench gives
    // build/sorvanta-logger. The --program option replaces it.
    options.program =
        (fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "sorvanta-logger")
            .string();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--tcp") {
            options.tcp = true;
            continue;
        }
        // Every option but --tcp takes the next argument as its value. A missing one becomes an
        // empty text, which each check below refuses.
        const std::string_view value = i + 1 < argc ? argv[++i] : "";
        // Stays false for an unknown option, which therefore ends in the same message as a bad
        // value. The range checks also refuse "nan" and "inf", which from_chars accepts for a
        // double.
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
        } else if (arg == "--program") {
            ok = !value.empty();
            options.program = std::string(value);
        }
        if (!ok) {
            std::fprintf(stderr, "logger_bench: %s %s: not an option with a value it takes\n%s",
                         std::string(arg).c_str(), std::string(value).c_str(), kUsage);
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace
}  // namespace sorvanta::bench

int main(int argc, char** argv) {
    // Looked for before any parsing, so --help works even beside options that would be refused.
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
    // A logger that ends while a line is written to it must not end the bench.
    ::signal(SIGPIPE, SIG_IGN);
    return sorvanta::bench::LoggerBench(*options).run();
}
