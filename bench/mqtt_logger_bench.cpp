// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing through build/sorvanta-logger as it runs: the logger as a process of its own on a
// pseudo-terminal aliased as COM1, publishing to Debian's broker on a loopback port (the tests'
// broker, with its own configuration), measured from /proc.
//   1. rate: N lines as fast as the line takes them, at QoS 1 and at QoS 0: records a second
//      from the first byte on the line to the last record at a subscriber, and the logger's
//      CPU a record.
//   2. catch-up: the broker stopped, N lines into the data files meanwhile, the broker started
//      again: records a second from the logger's new connection to its "caught up" line.
//   3. line: lines paced at 921,600 baud for S seconds, the logger without publishing, at
//      QoS 1 and at QoS 0, in rounds: the share of a core each takes, and the difference.
//   4. memory: a backlog of B records written while the broker is away, then the broker back
//      for S seconds: the logger's resident memory before, with the backlog, and at most while
//      it catches up.
// With --syscalls, perf counts the logger's system calls in parts 1 and 3 (perf must be
// allowed to trace it).
//
// Run by hand: build/bench/mqtt_logger_bench [--records N] [--backlog B] [--seconds S]
//   [--rounds R] [--only PART] [--syscalls]
//   --records N  lines of parts 1 and 2 (default 1,000,000)
//   --backlog B  records of part 4 (default 10,000,000)
//   --seconds S  length of each run of part 3, and of part 4's catch-up (default 20)
//   --rounds R   rounds of part 3 (default 2)
//   --only PART  one part alone: rate, catch-up, line or memory

#include <mosquitto.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/process_figures.h"
#include "bench/record_files.h"
#include "mqtt/topic.h"
#include "pty/pty_instrument.h"
#include "tests/mqtt/test_broker.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kLineRateBaud = 921'600;
constexpr auto kPatience = 600s;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks at `done` every few milliseconds until it holds or `limit` has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// VmRSS of a process in MiB.
double resident_mib(pid_t pid) {
    const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("\nVmRSS:");
    return at == std::string::npos ? 0 : std::strtod(status.c_str() + at + 7, nullptr) / 1024.0;
}

// Whether the process holds a TCP connection to 127.0.0.1:port that is established.
bool connected_to(pid_t pid, std::uint16_t port) {
    std::vector<std::string> inodes;
    std::error_code ignored;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.starts_with("socket:[")) {
            inodes.push_back(target.substr(8, target.size() - 9));
        }
    }
    char remote[16];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", port);
    std::istringstream table(read_text("/proc/" + std::to_string(pid) + "/net/tcp"));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, peer, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> peer >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (peer == remote && state == "01" &&
            std::find(inodes.begin(), inodes.end(), inode) != inodes.end()) {
            return true;
        }
    }
    return false;
}

// What the kernel says of a connection to 127.0.0.1:port (the first it lists): the bytes sent
// that the other end took, and the bytes received.
struct ConnectionBytes {
    std::uint64_t acked = 0;
    std::uint64_t received = 0;
};
std::optional<ConnectionBytes> connection_bytes(std::uint16_t port) {
    const ToolResult listed = run_tool({"ss", "-tinH", "dst", "127.0.0.1:" + std::to_string(port)});
    const auto field = [&](const std::string& name) -> std::optional<std::uint64_t> {
        const std::size_t at = listed.out.find(" " + name + ":");
        if (at == std::string::npos) {
            return std::nullopt;
        }
        return std::strtoull(listed.out.c_str() + at + name.size() + 2, nullptr, 10);
    };
    if (listed.exit_status != 0 || listed.out.empty()) {
        return std::nullopt;
    }
    return ConnectionBytes{field("bytes_acked").value_or(0), field("bytes_received").value_or(0)};
}

// Counts the numbered records published, at QoS 0 on a thread of the library's own, so the
// broker sends them on as they come.
class Counter {
  public:
    explicit Counter(std::uint16_t port) {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(nullptr, true, this);
        mosquitto_username_pw_set(mosq_, test::TestBroker::kReaderUser,
                                  test::TestBroker::kReaderPassword);
        mosquitto_connect_callback_set(mosq_, [](mosquitto* mosq, void* /*data*/, int result) {
            if (result == 0) {
                mosquitto_subscribe(mosq, nullptr, "#", 0);
            }
        });
        mosquitto_subscribe_callback_set(mosq_,
                                         [](mosquitto* /*mosq*/, void* data, int, int, const int*) {
                                             static_cast<Counter*>(data)->subscribed_ = true;
                                         });
        mosquitto_message_callback_set(mosq_, [](mosquitto* /*mosq*/, void* data,
                                                 const mosquitto_message* message) {
            if (message->payloadlen > 0 && static_cast<const char*>(message->payload)[0] == 'L') {
                ++static_cast<Counter*>(data)->count_;
            }
        });
        mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
        mosquitto_connect(mosq_, "127.0.0.1", port, 60);
        mosquitto_loop_start(mosq_);
        wait_until([this] { return subscribed_.load(); }, 20s);
    }
    ~Counter() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    [[nodiscard]] std::uint64_t count() const { return count_; }
    void reset() { count_ = 0; }

  private:
    mosquitto* mosq_ = nullptr;
    std::atomic<std::uint64_t> count_{0};
    std::atomic<bool> subscribed_{false};
};

// The numbered lines [first, first + count) as the instrument sends them.
std::string numbered_lines(std::uint64_t first, std::uint64_t count) {
    std::string lines;
    lines.reserve(count * kLineBytes);
    for (std::uint64_t n = first; n < first + count; ++n) {
        lines += numbered_line(n);
        lines += "\r\n";
    }
    return lines;
}

// Writes `bytes` as fast as the line takes them.
void write_fast(PtyInstrument& instrument, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size() && instrument.live()) {
        sent += instrument.write_some(bytes.substr(sent));
        if (sent < bytes.size()) {
            pollfd room{instrument.master_fd(), POLLOUT, 0};
            ::poll(&room, 1, 100);
        }
    }
}

// Sends numbered lines, each whole when its first byte is due on a wire of the bench's speed
// (8N1: ten bits a byte), for `seconds`.
void write_paced(PtyInstrument& instrument, std::uint64_t first, double seconds) {
    const double line_seconds = static_cast<double>(kLineBytes) * 10.0 / kLineRateBaud;
    const auto count = static_cast<std::uint64_t>(seconds / line_seconds);
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < count; ++i) {
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(line_seconds * static_cast<double>(i))));
        write_fast(instrument, numbered_line(first + i) + "\r\n");
    }
}

// The system calls of a process while this lives, counted by perf.
class SyscallCount {
  public:
    SyscallCount(pid_t pid, const std::string& out) : out_(out) {
        std::string error;
        std::optional<ChildProcess> started =
            ChildProcess::start({"/usr/bin/perf", "stat", "-x,", "-e", "raw_syscalls:sys_enter",
                                 "-p", std::to_string(pid), "-o", out_},
                                out_ + ".log", error);
        if (started) {
            perf_.emplace(std::move(*started));
        }
        std::this_thread::sleep_for(300ms);  // perf attaches
    }
    // The count, once perf is stopped; empty when it could not count.
    std::optional<std::uint64_t> stop() {
        if (!perf_) {
            return std::nullopt;
        }
        ::kill(perf_->pid(), SIGINT);
        perf_->wait_for(10s);
        const std::string text = read_text(out_);
        const std::size_t comma = text.find(",,raw_syscalls");
        if (comma == std::string::npos) {
            return std::nullopt;
        }
        const std::size_t begin = text.rfind('\n', comma);
        return std::strtoull(text.c_str() + (begin == std::string::npos ? 0 : begin + 1), nullptr,
                             10);
    }

  private:
    std::string out_;
    std::optional<ChildProcess> perf_;
};

struct Options {
    std::uint64_t records = 1'000'000;
    std::uint64_t backlog = 10'000'000;
    double seconds = 20;
    int rounds = 2;
    std::string only;
    bool syscalls = false;
};

// The instrument as COM1, the broker, and what every logger run shares: the credentials file
// and the settings file that names it.
class Bench {
  public:
    explicit Bench(Options options) : options_(std::move(options)) {
        const std::string login = files_.file("mqtt-login");
        {
            std::ofstream(login) << "username=" << test::TestBroker::kPublisherUser
                                 << "\npassword=" << test::TestBroker::kPublisherPassword << "\n";
        }
        fs::permissions(login, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(settings_file()) << "[settings]\nmqtt_credentials=" << login << "\n";
        // The broker's ports are taken at its first start; it keeps them from then on.
        broker_.start();
    }

    int run();

  private:
    // One logger run: its own data directory and position, output in a log file.
    struct Run {
        test::TempDir data;
        test::TempDir state;
        std::string log;
        std::optional<ChildProcess> process;
        std::uint64_t sync_records = 0;
    };

    [[nodiscard]] std::string settings_file() const { return files_.file("sorvanta.conf"); }
    // Starts a logger (publishing at `qos`, or not at all when it is negative) and sends lines
    // to synchronise on until one reaches a data file.
    bool start(Run& run, int qos);
    // What the logger has said on standard error.
    static std::string told(const Run& run) { return read_text(run.log); }

    void rate_figures();
    void catch_up_figures();
    void line_figures();
    void memory_figures();

    Options options_;
    test::AliasedInstrument com1_{1};
    test::TempDir files_;
    test::TestBroker broker_;
};

bool Bench::start(Run& run, int qos) {
    // Its position, and a rescue file should there be one, in the run's own directory.
    ::setenv("XDG_STATE_HOME", run.state.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", run.state.path().c_str(), 1);
    std::vector<std::string> argv{SORVANTA_LOGGER, "--quiet", "--settings",       settings_file(),
                                  "--port",        "COM1",    "--data-directory", run.data.path()};
    if (qos >= 0) {
        argv.insert(argv.end(),
                    {"--mqtt-broker", "mqtt://127.0.0.1:" + std::to_string(broker_.port()),
                     "--mqtt-qos", std::to_string(qos)});
    }
    run.log = run.state.file("logger.log");
    std::string error;
    std::optional<ChildProcess> started = ChildProcess::start(argv, run.log, error);
    if (!started) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    run.process.emplace(std::move(*started));
    RecordCounter records(run.data.path());
    const bool synced = wait_until(
        [&] {
            com1_.instrument().write_all(std::string(kSyncLine) + "\r\n", 1s);
            std::this_thread::sleep_for(50ms);
            return records.count() > 0;
        },
        20s);
    // The lines sent meanwhile reach the file too.
    std::this_thread::sleep_for(200ms);
    run.sync_records = records.count();
    if (!synced) {
        std::fprintf(stderr, "the logger took no line: %s\n", told(run).c_str());
    }
    return synced;
}

void Bench::rate_figures() {
    const std::uint64_t n = options_.records;
    const std::string lines = numbered_lines(1, n);
    // A PUBLISH of a line: fixed header and length, topic with its length, the line; at QoS 1
    // a packet identifier more, and a PUBACK of 4 bytes back.
    const std::uint64_t topic = ("sorvanta/" + topic_level(this_host_name()) + "/COM1").size();
    for (const int qos : {1, 0}) {
        for (const bool subscribed : {false, true}) {
            Run run;
            if (!start(run, qos)) {
                return;
            }
            std::optional<Counter> counter;
            if (subscribed) {
                counter.emplace(broker_.port());
            }
            // The probes are published once the link stands.
            std::this_thread::sleep_for(1s);
            const std::optional<ConnectionBytes> from = connection_bytes(broker_.port());
            if (!from) {
                std::fprintf(stderr, "no connection to the broker: %s\n", told(run).c_str());
                return;
            }
            const std::uint64_t sent_bytes = n * (4 + topic + kLineBytes - 2 + (qos == 1 ? 2 : 0));
            std::optional<SyscallCount> calls;
            if (options_.syscalls && !subscribed) {
                calls.emplace(run.process->pid(), run.state.file("perf.txt"));
            }
            const std::optional<ProcessSample> before = sample_process(run.process->pid());
            const auto start = Clock::now();
            std::thread sender([&] { write_fast(com1_.instrument(), lines); });
            RecordCounter records(run.data.path());
            double in_files = 0;
            // Published: every PUBLISH taken by the broker's end and, at QoS 1, acknowledged;
            // with a subscriber, every record come to it.
            const bool all = wait_until([&] {
                if (in_files == 0 && records.count() >= run.sync_records + n) {
                    in_files = seconds_since(start);
                }
                if (counter) {
                    return counter->count() >= n;
                }
                const std::optional<ConnectionBytes> now = connection_bytes(broker_.port());
                return now && now->acked - from->acked >= sent_bytes &&
                       (qos == 0 || now->received - from->received >= 4 * n);
            });
            const double took = seconds_since(start);
            sender.join();
            const std::optional<ProcessSample> after = sample_process(run.process->pid());
            const std::optional<std::uint64_t> syscalls = calls ? calls->stop() : std::nullopt;
            std::printf(
                "through the logger, QoS %d%s: %llu records into the files at %.0f/s, "
                "published at %.0f records/s (first byte on the line to the last %s), "
                "%.2f us of the logger's CPU a record",
                qos, subscribed ? ", one subscriber of everything" : "",
                static_cast<unsigned long long>(n),
                in_files > 0 ? static_cast<double>(n) / in_files : 0.0,
                static_cast<double>(n) / took,
                subscribed ? "at the subscriber"
                           : (qos == 1 ? "acknowledged" : "taken by the broker"),
                before && after
                    ? (after->cpu_seconds - before->cpu_seconds) * 1e6 / static_cast<double>(n)
                    : 0.0);
            if (syscalls) {
                std::printf(", %.2f system calls a record",
                            static_cast<double>(*syscalls) / static_cast<double>(n));
            }
            std::printf("%s\n", all ? "" : " (not all came)");
        }
    }
}

void Bench::catch_up_figures() {
    const std::uint64_t n = options_.records;
    Run run;
    if (!start(run, 1)) {
        return;
    }
    std::this_thread::sleep_for(1s);
    broker_.stop();
    if (!wait_until([&] { return told(run).find(" away (") != std::string::npos; }, 60s)) {
        std::fprintf(stderr, "the logger never said the broker was away: %s\n", told(run).c_str());
        return;
    }
    write_fast(com1_.instrument(), numbered_lines(1, n));
    RecordCounter records(run.data.path());
    wait_until([&] { return records.count() >= run.sync_records + n; });
    const auto outage_over = Clock::now();
    broker_.start();
    const pid_t pid = run.process->pid();
    wait_until([&] { return connected_to(pid, broker_.port()); });
    const double reconnected = seconds_since(outage_over);
    const auto start = Clock::now();
    const std::optional<ProcessSample> before = sample_process(pid);
    const bool back = wait_until([&] { return told(run).find(" caught up") != std::string::npos; });
    const double took = seconds_since(start);
    const std::optional<ProcessSample> after = sample_process(pid);
    const std::string said = told(run);
    const std::size_t line = said.rfind("MQTT broker");
    std::printf(
        "catch-up after an outage, QoS 1: %llu records at %.0f records/s once connected "
        "again (%.1f s after the broker was back, the link's backoff), %.2f us of the "
        "logger's CPU a record; it said: %s",
        static_cast<unsigned long long>(n), static_cast<double>(n) / took, reconnected,
        before && after ? (after->cpu_seconds - before->cpu_seconds) * 1e6 / static_cast<double>(n)
                        : 0.0,
        back && line != std::string::npos ? said.substr(line).c_str() : "nothing\n");
}

void Bench::line_figures() {
    const struct Config {
        const char* name;
        int qos;
    } configs[] = {{"without publishing", -1}, {"QoS 1", 1}, {"QoS 0", 0}};
    std::vector<std::vector<double>> shares(std::size(configs));
    std::vector<std::vector<double>> wakeups(std::size(configs));
    std::vector<std::vector<double>> calls(std::size(configs));
    std::uint64_t first = 1;
    for (int round = 0; round < options_.rounds; ++round) {
        for (std::size_t c = 0; c < std::size(configs); ++c) {
            Run run;
            if (!start(run, configs[c].qos)) {
                return;
            }
            std::this_thread::sleep_for(1s);
            std::optional<SyscallCount> counted;
            if (options_.syscalls) {
                counted.emplace(run.process->pid(), run.state.file("perf.txt"));
            }
            const std::optional<ProcessSample> before = sample_process(run.process->pid());
            write_paced(com1_.instrument(), first, options_.seconds);
            const std::optional<ProcessSample> after = sample_process(run.process->pid());
            if (counted) {
                if (const std::optional<std::uint64_t> count = counted->stop()) {
                    calls[c].push_back(static_cast<double>(*count) / options_.seconds);
                }
            }
            first += 1'000'000'000;
            if (before && after) {
                const Rates rates = rates_between(*before, *after);
                shares[c].push_back(rates.cpu_percent);
                wakeups[c].push_back(rates.wakeups_per_second);
            }
        }
    }
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (const double value : values) {
            sum += value;
        }
        return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
    };
    const double line_rate = kLineRateBaud / 10.0 / static_cast<double>(kLineBytes);
    for (std::size_t c = 0; c < std::size(configs); ++c) {
        std::printf("921,600 baud (%.0f lines/s), %s: %.2f %% of a core", line_rate,
                    configs[c].name, mean(shares[c]));
        for (const double share : shares[c]) {
            std::printf(" [%.2f]", share);
        }
        if (c > 0) {
            std::printf(", %.2f %% more than without", mean(shares[c]) - mean(shares[0]));
        }
        std::printf(", %.0f wake-ups a second", mean(wakeups[c]));
        if (!calls[c].empty()) {
            std::printf(", %.0f system calls a second", mean(calls[c]));
        }
        std::printf("\n");
    }
}

void Bench::memory_figures() {
    Run run;
    if (!start(run, 1)) {
        return;
    }
    std::this_thread::sleep_for(1s);
    const pid_t pid = run.process->pid();
    const double rss_start = resident_mib(pid);
    broker_.stop();
    wait_until([&] { return told(run).find(" away (") != std::string::npos; }, 60s);
    // In pieces, so the lines need not all be in memory here at once.
    constexpr std::uint64_t kPiece = 1'000'000;
    for (std::uint64_t from = 1; from <= options_.backlog; from += kPiece) {
        write_fast(com1_.instrument(),
                   numbered_lines(from, std::min(kPiece, options_.backlog + 1 - from)));
    }
    RecordCounter records(run.data.path());
    wait_until([&] { return records.count() >= run.sync_records + options_.backlog; });
    // The logger counts what is behind within a few seconds.
    std::this_thread::sleep_for(5s);
    const double rss_backlog = resident_mib(pid);
    broker_.start();
    double rss_most = rss_backlog;
    const auto start = Clock::now();
    while (seconds_since(start) < options_.seconds) {
        rss_most = std::max(rss_most, resident_mib(pid));
        if (told(run).find(" caught up") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    const double took = seconds_since(start);
    // Each record the broker took is a PUBACK of 4 bytes on the new connection, after its
    // CONNACK of 4.
    const std::optional<ConnectionBytes> bytes = connection_bytes(broker_.port());
    const std::uint64_t published = bytes && bytes->received > 4 ? (bytes->received - 4) / 4 : 0;
    std::printf(
        "a backlog of %llu records in the data files: the logger resident %.1f MiB "
        "before, %.1f MiB with the backlog counted, at most %.1f MiB over %.0f s of "
        "catching up (%llu records published meanwhile, %.0f a second%s); peak %.1f "
        "MiB\n",
        static_cast<unsigned long long>(options_.backlog), rss_start, rss_backlog, rss_most, took,
        static_cast<unsigned long long>(published), static_cast<double>(published) / took,
        told(run).find(" caught up") != std::string::npos ? ", all caught up" : "",
        static_cast<double>(peak_resident_kib(pid)) / 1024.0);
}

int Bench::run() {
    if (!com1_.aliased()) {
        std::fprintf(stderr, "no COM1 alias: %s\n", com1_.error().c_str());
        return 1;
    }
    const auto part = [&](const char* name) {
        return options_.only.empty() || options_.only == name;
    };
    if (part("rate")) {
        rate_figures();
    }
    if (part("catch-up")) {
        catch_up_figures();
    }
    if (part("line")) {
        line_figures();
    }
    if (part("memory")) {
        memory_figures();
    }
    return 0;
}

}  // namespace
}  // namespace sorvanta::bench

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::signal(SIGPIPE, SIG_IGN);
    sorvanta::bench::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--syscalls") {
            options.syscalls = true;
            continue;
        }
        if (option == "--records") {
            options.records = std::strtoull(value, nullptr, 10);
        } else if (option == "--backlog") {
            options.backlog = std::strtoull(value, nullptr, 10);
        } else if (option == "--seconds") {
            options.seconds = std::strtod(value, nullptr);
        } else if (option == "--rounds") {
            options.rounds = std::atoi(value);
        } else if (option == "--only") {
            options.only = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
        ++i;
    }
    return sorvanta::bench::Bench(options).run();
}
