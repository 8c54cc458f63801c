// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing to Debian's broker on a loopback port, started for the run with its own
// configuration (the tests' broker): no subscriber, so the figures are the publisher's.
//   1. The link alone, event loop against thread: libmosquitto on the application's event loop
//      (its socket on notifiers, as the publisher drives it) and on a thread of its own with
//      the acknowledgements handed to the event loop, each sending the same messages at QoS 1
//      with 1,000 in flight: messages a second and the process's CPU time for them.
//   2. The publisher from a backlog in a data file: records a second at QoS 1 and QoS 0, in
//      line and JSON payloads.
//   3. Catch-up after an outage: records written while the broker was stopped, published once
//      it is back.
//   4. The extra CPU of publishing a line at 921,600 baud: 8,000 records a second written to a
//      data file and reported as the session reports them, with and without a publisher.
//   5. Memory with a backlog of 10 million records on disk (--backlog N to change): resident
//      memory while the publisher counts it and catches up for a while.
//
// Run by hand: build/bench/mqtt_bench [--records N] [--backlog N] [--seconds S] [--only PART]
//   --records N  messages and records of parts 1-3 (default 1,000,000)
//   --backlog N  records of part 5 (default 10,000,000)
//   --seconds S  length of each half of part 4, and of part 5's catch-up (default 10)
//   --only PART  one part alone: link, backlog, catch-up, line or memory

#include <mosquitto.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mqtt/broker_link.h"
#include "mqtt/position_store.h"
#include "mqtt/record_publisher.h"
#include "session/qt_ticker.h"
#include "tests/mqtt/test_broker.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using Steady = std::chrono::steady_clock;

constexpr int kWindow = 1000;
constexpr const char* kTopic = "sorvanta/bench/COM1";

double seconds_since(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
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

// Runs the event loop until `done` holds (looked at every millisecond), or for `limit`.
bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = Steady::now() + limit;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done() || Steady::now() > deadline) {
            QCoreApplication::exit();
        }
    });
    look.start(1);
    QCoreApplication::exec();
    return done();
}

std::string bench_record(std::uint64_t n) {
    char text[64];
    std::snprintf(text, sizeof text, "2027/01/02,12:24:22.085,ST,+%04llu.%03llu g",
                  static_cast<unsigned long long>(n / 1000 % 10000),
                  static_cast<unsigned long long>(n % 1000));
    return text;
}

// Appends the records [from, to) to a data file, made with its header when `header`.
void write_records(const std::string& path, std::uint64_t from, std::uint64_t to,
                   bool header = true) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (header) {
        out << " Recive Data ,27/01/02,12:00:00,bench\r\n";
    }
    std::string chunk;
    for (std::uint64_t n = from; n < to; ++n) {
        chunk += bench_record(n);
        chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
}

LinkConfig link_config(const test::TestBroker& broker) {
    LinkConfig config;
    config.broker = {false, "127.0.0.1", broker.port()};
    config.credentials =
        Credentials{test::TestBroker::kPublisherUser, test::TestBroker::kPublisherPassword};
    config.most_in_flight = kWindow;
    return config;
}

// 1a. The link on the event loop, kept full.
struct LoopSender final : LinkListener {
    LoopSender(const test::TestBroker& broker, QtTicker& ticker, std::uint64_t count)
        : count_(count), link(link_config(broker), ticker, *this) {
        link.start();
    }

    void on_connected() override { fill(); }
    void on_done(int /*id*/) override {
        ++done;
        --in_flight_;
    }
    void on_lost(const LinkLoss& loss) override {
        std::fprintf(stderr, "link lost: %s\n", loss.why.c_str());
    }
    void on_room() override { fill(); }
    void fill() {
        while (in_flight_ < kWindow && sent_ < count_) {
            const std::string payload = bench_record(sent_);
            if (!link.publish(kTopic, payload, 1)) {
                return;
            }
            ++sent_;
            ++in_flight_;
        }
    }

    std::uint64_t count_;
    std::uint64_t sent_ = 0;
    int in_flight_ = 0;
    std::uint64_t done = 0;
    BrokerLink link;
};

// 1b. The library's own thread, with the acknowledgements handed to the event loop in
// batches (one queued call for however many came meanwhile).
class ThreadSender {
  public:
    ThreadSender(const test::TestBroker& broker, std::uint64_t count) : count_(count) {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(nullptr, true, this);
        mosquitto_username_pw_set(mosq_, test::TestBroker::kPublisherUser,
                                  test::TestBroker::kPublisherPassword);
        mosquitto_int_option(mosq_, MOSQ_OPT_SEND_MAXIMUM, kWindow);
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* data, int result) {
            auto* self = static_cast<ThreadSender*>(data);
            if (result == 0) {
                QMetaObject::invokeMethod(
                    &self->context_, [self] { self->fill(); }, Qt::QueuedConnection);
            }
        });
        mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* data, int /*id*/) {
            auto* self = static_cast<ThreadSender*>(data);
            const std::lock_guard lock(self->mutex_);
            if (self->acked_++ == 0) {
                QMetaObject::invokeMethod(
                    &self->context_, [self] { self->take_acks(); }, Qt::QueuedConnection);
            }
        });
        mosquitto_connect_async(mosq_, "127.0.0.1", broker.port(), 30);
        mosquitto_loop_start(mosq_);
    }
    ~ThreadSender() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, true);
        mosquitto_destroy(mosq_);
    }

    void take_acks() {
        std::uint64_t acked = 0;
        {
            const std::lock_guard lock(mutex_);
            acked = acked_;
            acked_ = 0;
        }
        done += acked;
        in_flight_ -= static_cast<int>(acked);
        fill();
    }
    void fill() {
        while (in_flight_ < kWindow && sent_ < count_) {
            const std::string payload = bench_record(sent_);
            if (mosquitto_publish(mosq_, nullptr, kTopic, static_cast<int>(payload.size()),
                                  payload.data(), 1, false) != MOSQ_ERR_SUCCESS) {
                return;
            }
            ++sent_;
            ++in_flight_;
        }
    }

    std::uint64_t done = 0;

  private:
    std::uint64_t count_;
    std::uint64_t sent_ = 0;
    int in_flight_ = 0;
    mosquitto* mosq_ = nullptr;
    QObject context_;
    std::mutex mutex_;
    std::uint64_t acked_ = 0;
};

void link_figures(const test::TestBroker& broker, std::uint64_t count) {
    QtTicker ticker;
    {
        const double cpu = cpu_seconds();
        const auto start = Steady::now();
        LoopSender sender(broker, ticker, count);
        run_until([&] { return sender.done >= count; }, std::chrono::seconds(300));
        const double took = seconds_since(start);
        std::printf("link on the event loop, QoS 1: %.0f messages/s, %.2f us of CPU a message\n",
                    static_cast<double>(sender.done) / took,
                    (cpu_seconds() - cpu) * 1e6 / static_cast<double>(sender.done));
    }
    {
        const double cpu = cpu_seconds();
        const auto start = Steady::now();
        ThreadSender sender(broker, count);
        run_until([&] { return sender.done >= count; }, std::chrono::seconds(300));
        const double took = seconds_since(start);
        std::printf("link on its own thread, QoS 1: %.0f messages/s, %.2f us of CPU a message\n",
                    static_cast<double>(sender.done) / took,
                    (cpu_seconds() - cpu) * 1e6 / static_cast<double>(sender.done));
    }
}

PublisherConfig publisher_config(const test::TestBroker& broker, const std::string& data,
                                 const std::string& position, int qos, PayloadForm payload) {
    PublisherConfig config;
    config.link = link_config(broker);
    config.topic = kTopic;
    config.qos = qos;
    config.payload = payload;
    config.data_directory = data;
    config.position_file = position;
    return config;
}

// Publishes from the start of the directory's first file.
std::unique_ptr<RecordPublisher> publisher_from_start(const PublisherConfig& config,
                                                      Ticker& ticker) {
    {
        PositionStore::Opened opened = PositionStore::open(config.position_file);
        opened.store->keep({config.data_directory, {"", 0}});
    }
    RecordPublisher::Started started = RecordPublisher::start(config, ticker);
    if (!started.publisher) {
        std::fprintf(stderr, "%s\n", started.failure->text.c_str());
        std::exit(1);
    }
    return std::move(started.publisher);
}

bool caught_up(const RecordPublisher& publisher) {
    const PublishState state = publisher.state();
    return state.link == PublishState::Link::kPublishing && state.behind == 0 && !state.counting;
}

void backlog_figures(const test::TestBroker& broker, std::uint64_t count) {
    test::TempDir data;
    test::TempDir state;
    write_records(data.file("20270102.txt"), 0, count);
    QtTicker ticker;
    const struct Row {
        const char* name;
        int qos;
        PayloadForm payload;
        MqttVersion version;
    } rows[] = {{"QoS 1, line", 1, PayloadForm::kLine, MqttVersion::kV311},
                {"QoS 0, line", 0, PayloadForm::kLine, MqttVersion::kV311},
                {"QoS 1, JSON", 1, PayloadForm::kJson, MqttVersion::kV311},
                {"QoS 0, JSON", 0, PayloadForm::kJson, MqttVersion::kV311},
                {"QoS 1, line, MQTT 5", 1, PayloadForm::kLine, MqttVersion::kV5}};
    for (const Row& row : rows) {
        const double cpu = cpu_seconds();
        const auto start = Steady::now();
        PublisherConfig config =
            publisher_config(broker, data.path(), state.file("p.position"), row.qos, row.payload);
        config.link.version = row.version;
        auto publisher = publisher_from_start(config, ticker);
        run_until([&] { return caught_up(*publisher); }, std::chrono::seconds(600));
        const double took = seconds_since(start);
        std::printf("publisher from a backlog, %s: %.0f records/s, %.2f us of CPU a record\n",
                    row.name, static_cast<double>(count) / took,
                    (cpu_seconds() - cpu) * 1e6 / static_cast<double>(count));
    }
}

void catch_up_figures(test::TestBroker& broker, std::uint64_t count) {
    test::TempDir data;
    test::TempDir state;
    const std::string file = data.file("20270102.txt");
    write_records(file, 0, 1);
    QtTicker ticker;
    RecordPublisher::Started started = RecordPublisher::start(
        publisher_config(broker, data.path(), state.file("p.position"), 1, PayloadForm::kLine),
        ticker);
    auto& publisher = *started.publisher;
    run_until([&] { return caught_up(publisher); }, std::chrono::seconds(30));
    broker.stop();
    run_until([&] { return publisher.state().link == PublishState::Link::kAway; },
              std::chrono::seconds(30));
    write_records(file, 1, count + 1, false);
    publisher.nudge();
    run_until([&] { return !publisher.state().counting; }, std::chrono::seconds(60));
    const std::uint64_t behind = publisher.state().behind;
    broker.start();
    run_until([&] { return publisher.state().link == PublishState::Link::kPublishing; },
              std::chrono::seconds(60));
    const auto start = Steady::now();
    run_until([&] { return caught_up(publisher); }, std::chrono::seconds(600));
    std::printf("catch-up after an outage, QoS 1: %llu records behind, %.0f records/s\n",
                static_cast<unsigned long long>(behind),
                static_cast<double>(behind) / seconds_since(start));
}

// Writes 8,000 short records a second, as a 921,600-baud line of 12-byte lines gives them,
// reporting each as the session does; `publisher` may be null.
double line_cpu(RecordPublisher* publisher, const std::string& file, int seconds,
                std::uint64_t& written) {
    constexpr double kPerSecond = 8000;
    const double cpu = cpu_seconds();
    const auto start = Steady::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    std::string batch;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double elapsed = seconds_since(start);
        const auto due = static_cast<std::uint64_t>(elapsed * kPerSecond);
        batch.clear();
        std::vector<std::string> texts;
        for (; written < due; ++written) {
            char text[32];
            std::snprintf(text, sizeof text, "ST,+%03llu.%02llu",
                          static_cast<unsigned long long>(written / 100 % 1000),
                          static_cast<unsigned long long>(written % 100));
            texts.emplace_back(text);
            batch += text;
            batch += "\r\n";
        }
        std::ofstream(file, std::ios::binary | std::ios::app) << batch;
        if (publisher != nullptr) {
            for (const std::string& text : texts) {
                publisher->on_record(RecordEvent{.text = text,
                                                 .line_ended = LocalTime{2027, 1, 2, 12, 0, 0, 0},
                                                 .at = LocalTime{2027, 1, 2, 12, 0, 0, 0},
                                                 .data_file = file});
            }
        }
        if (elapsed >= seconds) {
            QCoreApplication::exit();
        }
    });
    tick.start(10);  // a read of the port every 10 ms or so
    QCoreApplication::exec();
    return (cpu_seconds() - cpu) / seconds_since(start);
}

void line_figures(const test::TestBroker& broker, int seconds) {
    test::TempDir data;
    test::TempDir state;
    const std::string file = data.file("20270102.txt");
    write_records(file, 0, 1);
    std::uint64_t written = 0;
    const double alone = line_cpu(nullptr, file, seconds, written);
    QtTicker ticker;
    const struct Row {
        int qos;
        PayloadForm payload;
    } rows[] = {{1, PayloadForm::kLine}, {1, PayloadForm::kJson}, {0, PayloadForm::kLine}};
    for (const auto [qos, payload] : rows) {
        RecordPublisher::Started started = RecordPublisher::start(
            publisher_config(broker, data.path(), state.file("p.position"), qos, payload), ticker);
        run_until([&] { return caught_up(*started.publisher); }, std::chrono::seconds(30));
        written = 0;
        const double with = line_cpu(started.publisher.get(), file, seconds, written);
        std::printf(
            "921,600 baud, 8,000 records/s, QoS %d, %s: %.2f %% of a core with the "
            "publisher, %.2f %% without: %.2f %% extra\n",
            qos, payload == PayloadForm::kJson ? "JSON" : "line", with * 100, alone * 100,
            (with - alone) * 100);
    }
}

void memory_figures(test::TestBroker& broker, std::uint64_t backlog, int seconds) {
    test::TempDir data;
    test::TempDir state;
    // Hourly files of a million records each, as a busy weekend's outage leaves them.
    constexpr std::uint64_t kPerFile = 1'000'000;
    for (std::uint64_t from = 0; from < backlog; from += kPerFile) {
        char name[32];
        std::snprintf(name, sizeof name, "2027010%llu_%02llu.txt",
                      static_cast<unsigned long long>(2 + from / kPerFile / 24),
                      static_cast<unsigned long long>(from / kPerFile % 24));
        write_records(data.file(name), from, std::min(backlog, from + kPerFile));
    }
    broker.stop();
    QtTicker ticker;
    const double rss_before = status_mib("VmRSS");
    auto publisher = publisher_from_start(
        publisher_config(broker, data.path(), state.file("p.position"), 1, PayloadForm::kLine),
        ticker);
    const auto start = Steady::now();
    run_until([&] { return !publisher->state().counting; }, std::chrono::seconds(600));
    const double counted_in = seconds_since(start);
    const double rss_counted = status_mib("VmRSS");
    const std::uint64_t behind = publisher->state().behind;
    broker.start();
    double rss_most = rss_counted;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout,
                     [&] { rss_most = std::max(rss_most, status_mib("VmRSS")); });
    sample.start(100);
    run_until([] { return false; }, std::chrono::seconds(seconds));
    const std::uint64_t published = behind - publisher->state().behind;
    std::printf(
        "backlog of %llu records on disk: counted in %.1f s; resident %.1f MiB before the "
        "publisher, %.1f MiB once counted, at most %.1f MiB over %d s of catching up "
        "(%llu records published)\n",
        static_cast<unsigned long long>(behind), counted_in, rss_before, rss_counted, rss_most,
        seconds, static_cast<unsigned long long>(published));
}

}  // namespace
}  // namespace sorvanta

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::uint64_t records = 1'000'000;
    std::uint64_t backlog = 10'000'000;
    int seconds = 10;
    std::string only;  // one part alone: link, backlog, catch-up, line, memory
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--only") {
            only = argv[i + 1];
        }
        if (option == "--records") {
            records = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--backlog") {
            backlog = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--seconds") {
            seconds = std::atoi(argv[i + 1]);
        }
    }
    sorvanta::test::TestBroker broker;
    broker.start();
    const auto part = [&](const char* name) { return only.empty() || only == name; };
    if (part("link")) {
        sorvanta::link_figures(broker, records);
    }
    if (part("backlog")) {
        sorvanta::backlog_figures(broker, records);
    }
    if (part("catch-up")) {
        sorvanta::catch_up_figures(broker, records);
    }
    if (part("line")) {
        sorvanta::line_figures(broker, seconds);
    }
    if (part("memory")) {
        sorvanta::memory_figures(broker, backlog, seconds);
    }
    return 0;
}
