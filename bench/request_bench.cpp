// SPDX-License-Identifier: GPL-3.0-or-later
// A polled instrument through the session without a window, while the data files' syncs are slow:
// how late each request goes against its schedule (the first at START, then one every interval),
// whether every answer is recorded, and the CPU the polling takes. Run by hand:
// build/bench/request_bench [--seconds S] [--every S] [--sync-ms MS]
//
// The instrument is a thread on the master side of a pseudo-terminal aliased as COM1 that answers
// each request it reads, noting when it came; the session's file system makes every fdatasync
// and fsync take --sync-ms, as a slow SD card or a busy network disk does.

#include <poll.h>
#include <time.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_listener.h"
#include "bench/record_files.h"
#include "core/file_system.h"
#include "pty/pty_instrument.h"
#include "session/acquisition_session.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The bytes the instrument thread looks for. `run` gives the session the same request as escaped
// text in `settings.request`, so the two must change together.
constexpr std::string_view kRequest = "SI\r\n";
constexpr std::uint64_t kSkippedAnswers = 3;  // the line ends START skips

struct Options {
    double seconds = 60;
    double every = 0.1;
    int sync_ms = 1500;
};

// The real system calls, but every sync takes its time first.
class SlowSyncs final : public FileSystem {
  public:
    explicit SlowSyncs(std::chrono::milliseconds delay) : delay_(delay) {}
    int open(const char* path, int flags, mode_t mode) override {
        return real_.open(path, flags, mode);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return real_.write(fd, data, size);
    }
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override {
        return real_.pread(fd, data, size, offset);
    }
    int fstat(int fd, struct stat* info) override { return real_.fstat(fd, info); }
    int ftruncate(int fd, off_t length) override { return real_.ftruncate(fd, length); }
    int close(int fd) override { return real_.close(fd); }
    int fcntl(int fd, int command, int argument) override {
        return real_.fcntl(fd, command, argument);
    }
    int unlink(const char* path) override { return real_.unlink(path); }
    int fchmod(int fd, mode_t mode) override { return real_.fchmod(fd, mode); }
    int rename(const char* from, const char* to) override { return real_.rename(from, to); }
    // The wait comes before the real call and blocks the calling thread, so nothing is handed to
    // the disk until the delay is over.
    int fdatasync(int fd) override {
        wait();
        return real_.fdatasync(fd);
    }
    int fsync(int fd) override {
        wait();
        return real_.fsync(fd);
    }
    [[nodiscard]] int syncs() const { return syncs_.load(); }

  private:
    // Counts a sync as it begins, before the sleep. The counter is atomic, so syncs may run on
    // another thread than the one that reads `syncs`.
    void wait() {
        ++syncs_;
        std::this_thread::sleep_for(delay_);
    }
    FileSystem& real_ = posix_file_system();
    std::chrono::milliseconds delay_;
    std::atomic<int> syncs_{0};
};

// This clock adds up all threads of the process, so the instrument thread's own work is in the
// figure too. Time slept in a slow sync costs next to nothing here.
double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Takes the values by copy, so sorting leaves the caller's order alone. `share` must lie in 0..1;
// the index is cut down to a whole number: of 600 values, 0.99 gives 593.01 and so element 593,
// and 1.0 gives the last.
double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

int run(const Options& options) {
    test::AliasedInstrument com1;
    if (!com1.aliased()) {
        std::fprintf(stderr, "cannot alias the pseudo-terminal as COM1: %s\n",
                     com1.error().c_str());
        return 1;
    }
    PtyInstrument& instrument = com1.instrument();
    test::TempDir data;
    // Declared before the session, which is given a pointer to it, so that it is destroyed after
    // the session.
    SlowSyncs files(std::chrono::milliseconds(options.sync_ms));

    const auto interval = std::chrono::milliseconds(std::llround(options.every * 1000));
    Settings settings;
    settings.data_directory = data.path();
    settings.stamp_date_time = true;
    settings.stamp_milliseconds = true;
    settings.comment = "request_bench";
    settings.request = "SI\\r\\n";
    settings.request_interval = interval;
    AcquisitionSession session{settings, {.files = &files}};
    bench::BenchListener window;
    const SessionObservers::Subscription listening = session.subscribe(window);

    std::atomic<bool> quit{false};
    std::atomic<std::uint64_t> answered{0};
    // Not guarded: only the instrument thread touches it until `join`, and the figures are worked
    // out after that.
    std::vector<Clock::time_point> asked;
    std::thread balance([&] {
        std::string heard;
        while (!quit.load()) {
            pollfd readable{instrument.master_fd(), POLLIN, 0};
            // The 50 ms limit lets the thread notice `quit` even when no request comes.
            if (::poll(&readable, 1, 50) <= 0) {
                continue;
            }
            // Taken before the read and the answer, so their cost does not count as lateness.
            // Requests that arrive in one read share this time.
            const auto at = Clock::now();
            // Text is kept between reads, so a request cut after "SI" is found once its CR LF
            // arrives.
            heard += instrument.read_available();
            for (std::size_t found = heard.find(kRequest); found != std::string::npos;
                 found = heard.find(kRequest)) {
                heard.erase(0, found + kRequest.size());
                asked.push_back(at);
                const std::uint64_t n = asked.size();
                const std::string answer = n <= kSkippedAnswers
                                               ? std::string(bench::kSyncLine)
                                               : bench::numbered_line(n - kSkippedAnswers);
                instrument.write_all(answer + "\r\n", 1s);
                if (n > kSkippedAnswers) {
                    // Stored whatever `write_all` returned, so an answer that did not get out
                    // shows up as a missing record in the check.
                    answered.store(n - kSkippedAnswers);
                }
            }
        }
    });

    double cpu0 = 0;
    double cpu1 = 0;
    Clock::time_point from;
    Clock::time_point to;
    // Runs once the event loop is turning. CPU and wall time are sampled after `start` returns,
    // which leaves the cost of starting out of the polling figure.
    QTimer::singleShot(0, [&] {
        session.start();
        cpu0 = process_cpu_seconds();
        from = Clock::now();
    });
    // CPU and wall time are taken before the thread is stopped, so the join and the closing half
    // second stay out of the share. The session goes on running for that half second with nobody
    // answering, so it can have sent more requests than the instrument got.
    QTimer::singleShot(std::chrono::milliseconds(std::llround(options.seconds * 1000)), [&] {
        cpu1 = process_cpu_seconds();
        to = Clock::now();
        quit.store(true);
        balance.join();
        // The last answer in flight reaches the file before the run ends.
        QTimer::singleShot(500, [&] {
            session.stop();
            session.end();
            QCoreApplication::exit(0);
        });
    });
    (void)QCoreApplication::exec();

    const std::uint64_t answers = answered.load();
    const bench::RecordCheck check = bench::check_records(data.path(), answers, true);
    std::vector<double> late_ms;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        // The schedule is counted from the first request's arrival, so that one is 0 ms late. With
        // a 100 ms interval request k = 10 is due 1000 ms after it; arriving at 1012 ms it is 12
        // ms late. Delays are not forgiven: a request left out makes each later one count a whole
        // interval more.
        const auto due = asked.front() + interval * static_cast<long>(k);
        late_ms.push_back(std::chrono::duration<double, std::milli>(asked[k] - due).count());
    }
    const double span = std::chrono::duration<double>(to - from).count();
    std::printf("%-38s SI CR LF every %.3f s for %.0f s, each sync %d ms\n",
                "polled:", options.every, options.seconds, options.sync_ms);
    std::printf("%-38s %zu (the program sent %llu, refused %llu)\n",
                "requests the instrument got:", asked.size(),
                static_cast<unsigned long long>(session.requests().sent()),
                static_cast<unsigned long long>(session.requests().refused()));
    std::printf("%-38s %llu of %llu (lost or wrong: %llu)%s%s\n",
                "answers recorded in order:", static_cast<unsigned long long>(check.in_order),
                static_cast<unsigned long long>(answers),
                static_cast<unsigned long long>(answers - check.in_order),
                check.problem.empty() ? "" : " - ", check.problem.c_str());
    std::printf("%-38s %d, each %d ms\n", "syncs while polled:", files.syncs(), options.sync_ms);
    std::printf("%-38s median %.2f ms, 99 %% %.2f ms, max %.2f ms\n",
                "request behind its schedule:", percentile(late_ms, 0.5), percentile(late_ms, 0.99),
                percentile(late_ms, 1.0));
    std::printf("%-38s %.3f %% of one core\n",
                "session's process while polled:", 100.0 * (cpu1 - cpu0) / span);
    // Only the records decide the result; lateness and CPU are just printed. A run without a
    // single numbered answer fails as well.
    return check.problem.empty() && check.in_order == answers && answers > 0 ? 0 : 2;
}

template <typename Number>
bool parse_number(std::string_view text, Number& value) {
    // The number must use up the whole text: "60s" is refused, and so is "1.5" for the integer
    // `sync_ms`.
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    return err == std::errc() && end == text.data() + text.size();
}

}  // namespace
}  // namespace sorvanta

int main(int argc, char** argv) {
    sorvanta::Options options;
    // Options are read in pairs, so a last argument without a partner is not looked at here.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        const std::string_view value = argv[i + 1];
        const bool ok = arg == "--seconds"
                            ? sorvanta::parse_number(value, options.seconds) && options.seconds > 0
                        : arg == "--every"
                            ? sorvanta::parse_number(value, options.every) && options.every >= 0.1
                        : arg == "--sync-ms"
                            ? sorvanta::parse_number(value, options.sync_ms) && options.sync_ms >= 0
                            : false;
        if (!ok) {
            std::fprintf(stderr, "Usage: request_bench [--seconds S] [--every S] [--sync-ms MS]\n");
            return 1;
        }
    }
    // `argc` counts the program name, so an even count means an option without its value, such as
    // a lone "--seconds" with `argc` 2.
    if (argc % 2 == 0) {
        std::fprintf(stderr, "Usage: request_bench [--seconds S] [--every S] [--sync-ms MS]\n");
        return 1;
    }
    // Has to exist before `run` sets its timers and enters the event loop.
    QCoreApplication app(argc, argv);
    return sorvanta::run(options);
}
