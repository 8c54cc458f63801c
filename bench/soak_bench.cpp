// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: an instrument paced at 115,200 baud on a pseudo-terminal, through the serial component,
// the acquisition loop and the data files, watched by a listener of the session, with stamping
// to the millisecond and a clock that runs fast enough to cross the full hour and midnight many
// times. Daily files for the first half of the run, hourly files for the second, in one run of
// one program: STOP, the hourly setting, START, as a user does through the Settings window.
// Prints the records sent, the records on disk (read back and checked: once each, in order), the
// files made and the resident memory at the start, at the change of mode and at the end.
//
// Run by hand: build/bench/soak_bench [--seconds N] [--speed S]
//   --seconds N  wall time of the whole run, both modes (default 3600)
//   --speed S    simulated seconds per wall second (default 14400: a day in six seconds)

#include <time.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_listener.h"
#include "core/local_time.h"
#include "pty/pty_instrument.h"
#include "serial/serial_port.h"
#include "session/acquisition_session.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using Steady = std::chrono::steady_clock;

constexpr double kBytesPerSecond = 115200.0 / 10.0;  // 8N1: ten bits a byte
constexpr std::chrono::milliseconds kPaceStep{5};
constexpr std::chrono::seconds kProgressEvery{60};
constexpr std::chrono::seconds kDrainLimit{30};  // the loop must catch up within this
// The simulated clock starts half an hour before midnight.
constexpr std::int64_t kStartSeconds = 1117063800;  // 2005-05-25 23:30:00 as seconds of UTC

double seconds_since(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // kB
        }
    }
    return 0;
}

// Local time of the simulated clock: a fixed start plus the wall time elapsed, sped up. Taken
// as UTC, so no daylight-saving step gets in the way of counting the files.
class FastClock {
  public:
    explicit FastClock(double speed) : speed_(speed), start_(Steady::now()) {}

    // Seconds of simulated UTC.
    [[nodiscard]] double seconds() const {
        return static_cast<double>(kStartSeconds) + seconds_since(start_) * speed_;
    }

    [[nodiscard]] LocalTime now() const {
        const double simulated = seconds();
        const auto whole = static_cast<std::int64_t>(simulated);
        const auto ms = static_cast<std::uint16_t>((simulated - static_cast<double>(whole)) * 1000);
        const auto at = static_cast<time_t>(whole);
        tm t{};
        gmtime_r(&at, &t);
        return LocalTime{static_cast<std::uint16_t>(t.tm_year + 1900),
                         static_cast<std::uint16_t>(t.tm_mon + 1),
                         static_cast<std::uint16_t>(t.tm_mday),
                         static_cast<std::uint16_t>(t.tm_hour),
                         static_cast<std::uint16_t>(t.tm_min),
                         static_cast<std::uint16_t>(t.tm_sec),
                         ms};
    }

  private:
    double speed_;
    Steady::time_point start_;
};

// "S000000042,+0012.345 g": a balance reading, numbered so the files can be checked.
std::string reading(std::int64_t n) {
    char text[40];
    const int length =
        std::snprintf(text, sizeof text, "S%09lld,+%04lld.%03lld g", static_cast<long long>(n),
                      static_cast<long long>(n % 10000), static_cast<long long>(n % 1000));
    return std::string(text, static_cast<std::size_t>(length));
}

// The instrument's own thread: while sending, writes whole lines as the line's speed allows.
class PacedInstrument {
  public:
    explicit PacedInstrument(PtyInstrument& line) : line_(line) {
        thread_ = std::thread([this] { run(); });
    }
    ~PacedInstrument() {
        quit_ = true;
        thread_.join();
    }
    PacedInstrument(const PacedInstrument&) = delete;
    PacedInstrument& operator=(const PacedInstrument&) = delete;

    void send() { sending_ = true; }
    // Stops after the line it is writing; true once it has.
    bool pause() {
        sending_ = false;
        return idle_.load();
    }
    [[nodiscard]] std::int64_t lines_sent() const { return sent_.load(); }
    [[nodiscard]] std::size_t most_unread() const { return most_unread_.load(); }
    [[nodiscard]] bool blocked() const { return blocked_.load(); }

  private:
    void run() {
        double base_bytes = 0;
        Steady::time_point base;
        double bytes = 0;
        while (!quit_.load()) {
            if (!sending_.load()) {
                idle_ = true;
                std::this_thread::sleep_for(kPaceStep);
                continue;
            }
            if (idle_.load()) {  // (re)started: the pace counts from now
                idle_ = false;
                base = Steady::now();
                base_bytes = bytes;
            }
            const double due = base_bytes + seconds_since(base) * kBytesPerSecond;
            while (sending_.load() && bytes < due) {
                const std::string line = reading(sent_.load() + 1) + "\r\n";
                if (!line_.write_all(line, std::chrono::seconds(10))) {
                    blocked_ = true;  // the program stopped reading: the check will tell
                }
                bytes += static_cast<double>(line.size());
                ++sent_;
            }
            most_unread_ = std::max(most_unread_.load(), line_.unread_by_program());
            std::this_thread::sleep_for(kPaceStep);
        }
    }

    PtyInstrument& line_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> sending_{false};
    std::atomic<bool> idle_{true};
    std::atomic<bool> blocked_{false};
    std::atomic<std::int64_t> sent_{0};
    std::atomic<std::size_t> most_unread_{0};
};

struct DiskCheck {
    std::int64_t records = 0;
    std::int64_t missing = 0;
    std::int64_t out_of_order = 0;  // doubled, or behind one already seen
    std::int64_t bad_lines = 0;     // no CR LF, a header out of place, no stamp
    std::size_t daily_files = 0;
    std::size_t hourly_files = 0;
    std::size_t other_files = 0;
};

// True when every character of `pattern` matches: 'd' a digit, anything else itself.
bool matches(std::string_view name, std::string_view pattern) {
    if (name.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == 'd' ? !digit : name[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// Reads every data file in name order: each must start with one header, and the records must
// be readings 1..sent, each once and in order, behind a stamp to the millisecond.
DiskCheck check_files(const std::string& dir, std::int64_t sent) {
    DiskCheck check;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::int64_t last = 0;
    for (const std::string& name : names) {
        if (matches(name, "dddddddd_dd.txt")) {
            ++check.hourly_files;
        } else if (matches(name, "dddddddd.txt")) {
            ++check.daily_files;
        } else {
            ++check.other_files;
        }
        std::ifstream in(dir + "/" + name, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::size_t at = 0;
        bool first = true;
        while (at < all.size()) {
            const std::size_t end = all.find("\r\n", at);
            if (end == std::string::npos) {
                ++check.bad_lines;
                break;
            }
            const std::string_view line(all.data() + at, end - at);
            at = end + 2;
            if (first != line.starts_with(" Recive Data ,")) {
                ++check.bad_lines;
            }
            if (first) {
                first = false;
                continue;
            }
            if (line.size() == 30 && line.substr(23) == ",FIRST") {
                continue;  // the line the run began on, before the readings
            }
            // "yyyy/mm/dd,hh:mm:ss.mmm," then the reading.
            std::int64_t n = 0;
            const char* number = line.data() + 25;
            if (line.size() < 34 || line[23] != ',' || line[24] != 'S' ||
                std::from_chars(number, number + 9, n).ec != std::errc() ||
                line.substr(24) != reading(n)) {
                ++check.bad_lines;
                continue;
            }
            ++check.records;
            if (n <= last) {
                ++check.out_of_order;
            } else {
                check.missing += n - last - 1;
                last = n;
            }
        }
    }
    check.missing += sent - last;
    return check;
}

int run(int seconds, double speed) {
    test::AliasedInstrument com1;
    if (!com1.aliased()) {
        std::fprintf(stderr, "cannot alias the pseudo-terminal as COM1: %s\n",
                     com1.error().c_str());
        return 1;
    }
    PtyInstrument& line = com1.instrument();
    test::TempDir data;

    const FastClock fast(speed);
    Settings settings;
    settings.data_directory = data.path();
    settings.speed = "115200";
    settings.stamp_date_time = true;
    settings.stamp_milliseconds = true;
    settings.comment = "soak";
    AcquisitionSession session{settings, {.clock = [&] { return fast.now(); }}};
    bench::BenchListener window;
    const SessionObservers::Subscription listening = session.subscribe(window);

    const double rss_start = resident_mib();
    double rss_switch = 0;
    PacedInstrument instrument(line);

    enum class Phase {
        Start,
        Synchronising,
        Daily,
        DrainDaily,
        Restart,
        Hourly,
        DrainHourly,
        Done
    };
    Phase phase = Phase::Start;
    const auto begun = Steady::now();
    const auto half = std::chrono::duration<double>(seconds / 2.0);
    Steady::time_point drain_start;
    Steady::time_point next_progress = begun + kProgressEvery;
    bool drain_timed_out = false;
    std::int64_t daily_sent = 0;
    // Simulated time at the start of each mode and at the end.
    double sim_daily = 0;
    double sim_hourly = 0;
    double sim_end = 0;

    const auto caught_up = [&] {
        return window.last_record().ends_with(reading(instrument.lines_sent()));
    };
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (Steady::now() >= next_progress) {
            next_progress += kProgressEvery;
            std::printf("%6.0f s: %lld lines sent, %zu files, RSS %.1f MiB\n", seconds_since(begun),
                        static_cast<long long>(instrument.lines_sent()),
                        static_cast<std::size_t>(
                            std::distance(std::filesystem::directory_iterator(data.path()),
                                          std::filesystem::directory_iterator())),
                        resident_mib());
            std::fflush(stdout);
        }
        switch (phase) {
            case Phase::Start:
                session.start();
                if (window.phase() == SessionPhase::kInitializing) {
                    line.write_all("s1\r\ns2\r\ns3\r\nFIRST\r\n");
                    phase = Phase::Synchronising;
                }
                break;
            case Phase::Synchronising:
                if (window.last_record().ends_with(",FIRST")) {
                    sim_daily = fast.seconds();
                    instrument.send();
                    phase = Phase::Daily;
                }
                break;
            case Phase::Daily:
            case Phase::Hourly:
                if (Steady::now() - begun >= (phase == Phase::Daily ? half : 2 * half)) {
                    phase = phase == Phase::Daily ? Phase::DrainDaily : Phase::DrainHourly;
                    drain_start = Steady::now();
                }
                break;
            case Phase::DrainDaily:
            case Phase::DrainHourly: {
                const bool timed_out = Steady::now() - drain_start > kDrainLimit;
                if (!instrument.pause() || (!caught_up() && !timed_out)) {
                    break;
                }
                drain_timed_out = drain_timed_out || timed_out;
                session.stop();
                if (phase == Phase::DrainHourly) {
                    sim_end = fast.seconds();
                    phase = Phase::Done;
                    session.end();
                    QCoreApplication::exit(0);
                    break;
                }
                daily_sent = instrument.lines_sent();
                sim_hourly = fast.seconds();
                rss_switch = resident_mib();
                settings.file_span = FileSpan::kHourly;
                session.set_settings(settings);
                session.start();
                phase = Phase::Restart;
                break;
            }
            case Phase::Restart:
                // The new run synchronises on three line ends of its own; every record after
                // them is written.
                if (window.phase() == SessionPhase::kInitializing) {
                    line.write_all("s1\r\ns2\r\ns3\r\n");
                    instrument.send();
                    phase = Phase::Hourly;
                }
                break;
            case Phase::Done:
                break;
        }
    });
    script.start(std::chrono::milliseconds(20));
    (void)QCoreApplication::exec();
    script.stop();
    const double rss_end = resident_mib();
    const double wall = seconds_since(begun);

    const std::int64_t sent = instrument.lines_sent();
    const DiskCheck disk = check_files(data.path(), sent);
    const double simulated_days = wall * speed / 86400.0;
    const bool clean = disk.records == sent && disk.missing == 0 && disk.out_of_order == 0 &&
                       disk.bad_lines == 0 && disk.other_files == 0 && !drain_timed_out &&
                       !instrument.blocked() && window.messages().empty();

    std::printf(
        "wall time:             %.0f s (daily %.0f s, then hourly), clock x%.0f"
        " (%.1f simulated days)\n",
        wall, half.count(), speed, simulated_days);
    std::printf("records sent:          %lld (daily %lld, hourly %lld) at %.0f bytes/s\n",
                static_cast<long long>(sent), static_cast<long long>(daily_sent),
                static_cast<long long>(sent - daily_sent), kBytesPerSecond);
    std::printf(
        "records on disk:       %lld (missing %lld, doubled or out of order %lld,"
        " bad lines %lld)\n",
        static_cast<long long>(disk.records), static_cast<long long>(disk.missing),
        static_cast<long long>(disk.out_of_order), static_cast<long long>(disk.bad_lines));
    const auto crossed = [](double from, double to, double span) {
        return static_cast<long long>(std::floor(to / span) - std::floor(from / span));
    };
    std::printf(
        "files made:            %zu daily (the clock crossed midnight %lld times),"
        " %zu hourly (the full hour %lld times, midnight %lld)%s\n",
        disk.daily_files, crossed(sim_daily, sim_hourly, 86400), disk.hourly_files,
        crossed(sim_hourly, sim_end, 3600), crossed(sim_hourly, sim_end, 86400),
        disk.other_files == 0 ? "" : "; and files with other names");
    std::printf("resident memory:       start %.1f MiB, change of mode %.1f MiB, end %.1f MiB\n",
                rss_start, rss_switch, rss_end);
    std::printf("most bytes waiting in the kernel: %zu; message boxes: %zu; kept records: %zu\n",
                instrument.most_unread(), window.messages().size(), session.kept().size());
    if (drain_timed_out) {
        std::printf("the loop did not catch up with the instrument within %lld s\n",
                    static_cast<long long>(kDrainLimit.count()));
    }
    return clean ? 0 : 2;
}

bool parse_number(const char* text, double& value) {
    const char* end = text + std::strlen(text);
    return std::from_chars(text, end, value).ptr == end && value > 0;
}

}  // namespace
}  // namespace sorvanta

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = 3600;
    double speed = 14400;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        double* value = option == "--seconds" ? &seconds : option == "--speed" ? &speed : nullptr;
        if (value == nullptr || i + 1 >= argc || !sorvanta::parse_number(argv[++i], *value)) {
            std::fprintf(stderr, "usage: %s [--seconds N] [--speed S]\n", argv[0]);
            return 1;
        }
    }
    return sorvanta::run(static_cast<int>(seconds), speed);
}
