// SPDX-License-Identifier: GPL-3.0-or-later
// The network port on loopback: lines per second read through it as fast as a server sends
// them, then the CPU it takes and how late its stamps are at the pace of a 921,600-baud line,
// then the CPU while the link is quiet. Run by hand:
//
//   build/bench/net_bench [--scheme tcp|rfc2217] [--lines N] [--pace-seconds S] [--batch-ms B]
//
// At the pace, the server sends each line as it is due, or with --batch-ms what is due every
// B ms, as a device server that waits a little for more bytes before it sends does.
//
// The server is a thread of this program on 127.0.0.1 (for rfc2217 it takes the option and
// answers the settings, then doubles every 0xFF it sends). Lines are 20 bytes with CR LF and
// numbered; every line is checked to arrive once, in order, unchanged.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/network_port.h"
#include "net/telnet.h"
#include "session/qt_ticker.h"

namespace sorvanta {
namespace {

using Steady = std::chrono::steady_clock;

constexpr std::size_t kLineBytes = 20;           // CR LF included
constexpr double kPaceBytesPerSecond = 92160.0;  // 921,600 baud at 10 bits a byte
constexpr std::chrono::seconds kQuietSpan{5};

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wall_ms_of_day() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 +
           static_cast<double>(ts.tv_nsec) / 1e6;
}

double ms_of_day(const LocalTime& t) {
    return ((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond;
}

// "0000001,+001.037 g\r\n": seven digits of counter, a value from it.
std::string numbered_line(std::uint32_t i) {
    char text[kLineBytes + 1];
    std::snprintf(text, sizeof text, "%07u,+%03u.%03u g\r\n", i % 10000000U, (i / 7) % 1000U,
                  i % 1000U);
    return std::string(text, kLineBytes);
}

bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads from the client until `tail` has come.
bool receive_until(int fd, const std::string& tail) {
    std::string got;
    char chunk[512];
    while (got.size() < tail.size() || got.compare(got.size() - tail.size(), tail.size(), tail)) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

std::string com_port_answer(int code, std::string value) {
    return telnet::subnegotiation(telnet::kComPort,
                                  std::string(1, static_cast<char>(100 + code)) + value);
}

// Takes the option and answers the settings of 921600 8N1 with no flow control.
bool answer_set_up(int fd) {
    const std::string take = telnet::verb(telnet::kVerbDo, telnet::kComPort);
    const std::string last_setting = telnet::subnegotiation(telnet::kComPort, "\x0A\x1E");
    if (!send_all(fd, take) || !receive_until(fd, last_setting)) {
        return false;
    }
    const std::uint32_t speed = 921600;
    const std::string four{static_cast<char>(speed >> 24), static_cast<char>(speed >> 16),
                           static_cast<char>(speed >> 8), static_cast<char>(speed)};
    return send_all(fd, com_port_answer(1, four) + com_port_answer(2, "\x08") +
                            com_port_answer(3, "\x01") + com_port_answer(4, "\x01") +
                            com_port_answer(5, "\x01"));
}

struct Server {
    int listener = -1;
    std::uint16_t port = 0;
    int client = -1;

    Server() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("server");
            std::exit(1);
        }
        port = ntohs(address.sin_port);
    }
    ~Server() {
        if (client >= 0) {
            ::close(client);
        }
        ::close(listener);
    }
    bool accept(bool telnet) {
        client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int on = 1;
        (void)::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return client >= 0 && (!telnet || answer_set_up(client));
    }
};

// What the reader saw: lines in order or not, and how late the stamps were.
struct Reader final : PortListener {
    explicit Reader(NetworkPort& p) : port(p) {}

    void on_readable() override {
        ++reads;
        const Received got = port.read(0);
        bool first = true;
        for (const char c : got.bytes) {
            line += c;
            if (c != '\n') {
                continue;
            }
            check(line);
            if (first && expected - 1 >= paced_from && expected - 1 < wanted) {
                // The stamp is the millisecond it was taken in: at most a millisecond later
                // than its value.
                const double late = ms_of_day(got.arrived) + 1.0 - sent_at[expected - 1].load();
                most_late_ms = std::max(most_late_ms, late);
                lateness.push_back(late);
            }
            first = false;
            line.clear();
        }
        if (expected >= wanted) {
            QCoreApplication::quit();
        }
    }
    void on_line_event(LineEvent event) override {
        if (event == LineEvent::kHangUp) {
            hung_up = true;
            QCoreApplication::quit();
        }
    }
    void check(const std::string& text) {
        if (text != numbered_line(static_cast<std::uint32_t>(expected))) {
            ++wrong;
        }
        ++expected;
    }

    NetworkPort& port;
    std::string line;
    std::size_t expected = 0;  // the next line's number
    std::size_t wanted = 0;
    std::size_t wrong = 0;
    std::size_t reads = 0;
    bool hung_up = false;
    std::size_t paced_from = static_cast<std::size_t>(-1);
    // Ms of the day each paced line went; written by the server's thread before it sends it.
    std::unique_ptr<std::atomic<double>[]> sent_at;
    std::vector<double> lateness;
    double most_late_ms = 0.0;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

int run(const std::string& scheme, std::size_t lines, int pace_seconds, int batch_ms) {
    const bool telnet = scheme == "rfc2217";
    QtTicker ticker;
    NetworkPort port(ticker);
    Reader reader(port);
    port.set_listener(&reader);
    Server server;

    const std::size_t paced_lines =
        static_cast<std::size_t>(kPaceBytesPerSecond / kLineBytes * pace_seconds);
    reader.sent_at = std::make_unique<std::atomic<double>[]>(lines + paced_lines);
    std::atomic<bool> quiet_done{false};
    std::atomic<Steady::rep> burst_start{0};
    std::atomic<bool> paced_started{false};

    std::thread sender([&] {
        if (!server.accept(telnet)) {
            std::fprintf(stderr, "the port never came\n");
            return;
        }
        // Burst: as fast as the socket takes it, in 64 KiB writes.
        std::string batch;
        burst_start = Steady::now().time_since_epoch().count();
        for (std::size_t i = 0; i < lines; ++i) {
            const std::string l = numbered_line(static_cast<std::uint32_t>(i));
            if (telnet) {
                telnet::append_escaped(l, batch);
            } else {
                batch += l;
            }
            if (batch.size() >= 65536 || i + 1 == lines) {
                if (!send_all(server.client, batch)) {
                    return;
                }
                batch.clear();
            }
        }
        // Paced: one line at a time at the line's pace, each stamped as it goes.
        while (!paced_started) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One line at a time, or what the line brings in each batch_ms, as a device server
        // that waits a little for more before it sends does.
        const double line_seconds = static_cast<double>(kLineBytes) / kPaceBytesPerSecond;
        const auto start = Steady::now();
        std::size_t i = lines;
        for (int round = 1; i < lines + paced_lines; ++round) {
            const double at = batch_ms > 0 ? round * batch_ms / 1000.0
                                           : static_cast<double>(i - lines + 1) * line_seconds;
            std::this_thread::sleep_until(
                start + std::chrono::nanoseconds(static_cast<long long>(at * 1e9)));
            const auto due = static_cast<std::size_t>(at / line_seconds) + lines;
            std::string out;
            const double now = wall_ms_of_day();
            for (; i < std::min(due, lines + paced_lines); ++i) {
                const std::string l = numbered_line(static_cast<std::uint32_t>(i));
                if (telnet) {
                    telnet::append_escaped(l, out);
                } else {
                    out += l;
                }
                reader.sent_at[i] = now;
            }
            if (!out.empty() && !send_all(server.client, out)) {
                return;
            }
        }
        while (!quiet_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    const PortConfig config{NetworkAddress{scheme, "127.0.0.1", server.port}, 921600, {}};
    if (const PortError error = port.open(config)) {
        std::fprintf(stderr, "open: %d\n", error.number);
        return 1;
    }
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::quit(); });

    // Burst.
    reader.wanted = lines;
    limit.start(std::chrono::seconds(120));
    const double burst_cpu_start = thread_cpu_seconds();
    QCoreApplication::exec();
    const double burst_seconds =
        std::chrono::duration<double>(Steady::now() -
                                      Steady::time_point(Steady::duration(burst_start.load())))
            .count();
    const double burst_cpu = thread_cpu_seconds() - burst_cpu_start;
    const std::size_t burst_reads = reader.reads;
    std::printf(
        "%s burst: %zu lines in %.3f s = %.0f lines/s (%.1f MB/s), %zu lost, %zu wrong, "
        "%zu reads, %.2f us CPU a line on the port's thread\n",
        scheme.c_str(), reader.expected, burst_seconds,
        static_cast<double>(reader.expected) / burst_seconds,
        static_cast<double>(reader.expected * kLineBytes) / burst_seconds / 1e6,
        lines - std::min(lines, reader.expected), reader.wrong, burst_reads,
        burst_cpu * 1e6 / static_cast<double>(std::max<std::size_t>(reader.expected, 1)));
    if (reader.expected != lines || reader.hung_up) {
        paced_started = true;
        quiet_done = true;
        sender.join();
        return 1;
    }

    // Paced.
    reader.wanted = lines + paced_lines;
    reader.paced_from = lines;
    reader.reads = 0;
    limit.start(std::chrono::seconds(pace_seconds + 30));
    const auto paced_start = Steady::now();
    const double paced_cpu_start = thread_cpu_seconds();
    paced_started = true;
    QCoreApplication::exec();
    const double paced_seconds = std::chrono::duration<double>(Steady::now() - paced_start).count();
    const double paced_cpu = thread_cpu_seconds() - paced_cpu_start;
    std::printf(
        "%s paced at %.0f bytes/s: %zu lines in %.2f s, %zu lost, %zu wrong, "
        "%.2f %% of a core on the port's thread, %.0f reads/s\n",
        scheme.c_str(), kPaceBytesPerSecond, reader.expected - lines, paced_seconds,
        reader.wanted - std::min(reader.wanted, reader.expected), reader.wrong,
        100.0 * paced_cpu / paced_seconds, static_cast<double>(reader.reads) / paced_seconds);
    std::printf(
        "%s stamps, from the line sent to the stamp of the read it starts (a stamp "
        "taken at most 1 ms after its value): median %.3f ms, 99th %.3f ms, 99.9th "
        "%.3f ms, most %.3f ms over %zu reads\n",
        scheme.c_str(), percentile(reader.lateness, 0.5), percentile(reader.lateness, 0.99),
        percentile(reader.lateness, 0.999), reader.most_late_ms, reader.lateness.size());

    // Quiet.
    limit.start(kQuietSpan);
    const double quiet_cpu_start = thread_cpu_seconds();
    QCoreApplication::exec();
    const double quiet_cpu = thread_cpu_seconds() - quiet_cpu_start;
    std::printf("%s quiet: %.3f %% of a core over %lld s\n", scheme.c_str(),
                100.0 * quiet_cpu / static_cast<double>(kQuietSpan.count()),
                static_cast<long long>(kQuietSpan.count()));
    quiet_done = true;
    sender.join();
    return reader.wrong == 0 && !reader.hung_up ? 0 : 1;
}

}  // namespace
}  // namespace sorvanta

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string scheme = "tcp";
    std::size_t lines = 5000000;
    int pace_seconds = 10;
    int batch_ms = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--scheme") {
            scheme = argv[i + 1];
        } else if (option == "--lines") {
            lines = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (option == "--batch-ms") {
            batch_ms = std::atoi(argv[i + 1]);
        } else if (option == "--pace-seconds") {
            pace_seconds = std::atoi(argv[i + 1]);
        }
    }
    return sorvanta::run(scheme, lines, pace_seconds, batch_ms);
}
