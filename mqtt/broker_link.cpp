// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/broker_link.h"

#include <mosquitto.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "mqtt/publish_texts.h"

namespace sorvanta {

namespace {

constexpr std::chrono::seconds kMiscInterval{1};
// Enough of the library's error lines to say why TLS failed.
constexpr std::size_t kMostErrorText = 1024;

// Version 3.1.1's refusals and version 5's reason codes for the same two.
constexpr int kBadLogin311 = 4;
constexpr int kNotAuthorised311 = 5;
constexpr int kBadLogin5 = 0x86;
constexpr int kNotAuthorised5 = 0x87;
constexpr int kBadAuthMethod5 = 0x8C;

void initialise_library() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A key file that asks for a pass phrase is refused instead of asked for one on a terminal
// that may not be there.
int no_pass_phrase(char* /*buffer*/, int /*size*/, int /*rwflag*/, void* /*data*/) {
    return 0;
}

}  // namespace

struct BrokerLink::Connection {
    mosquitto* mosq = nullptr;
    BrokerLink* link = nullptr;     // set on the event loop's thread once handed over
    int result = MOSQ_ERR_SUCCESS;  // of setting up and connecting
    int error_number = 0;           // errno just after, for MOSQ_ERR_ERRNO and MOSQ_ERR_EAI
    bool tls_files = false;         // the result is the TLS files' refusal
    std::string errors;             // the library's error lines, for a TLS failure

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (mosq != nullptr) {
            mosquitto_destroy(mosq);
        }
    }
};

// What a connecting thread needs to hand its attempt back, for as long as the link lives.
struct BrokerLink::Handoff {
    std::mutex mutex;
    BrokerLink* link = nullptr;
    QObject* context = nullptr;
    std::vector<std::shared_ptr<Connection>> arrived;  // attempts handed back, not taken yet
};

// The link's context on its thread: it owns the notifiers, and takes the attempts the
// connecting threads hand back. A thread puts its attempt beside the others under the
// hand-over's lock and posts an event to say so; everything of the attempt, and of the event,
// is read only once that lock has been taken here after the thread let it go. (A function
// posted from the thread would carry the attempt in memory the thread wrote and this one read
// with nothing between them that ThreadSanitizer sees: Qt's queue of posted events is ordered
// by locks of its own.)
class BrokerLink::Receiver final : public QObject {
  public:
    explicit Receiver(std::shared_ptr<Handoff> handoff) : handoff_(std::move(handoff)) {}

    static QEvent::Type attempt_event() {
        static const auto kType = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kType;
    }

  protected:
    bool event(QEvent* event) override {
        std::vector<std::shared_ptr<Connection>> arrived;
        BrokerLink* link = nullptr;
        {
            const std::lock_guard lock(handoff_->mutex);
            if (event->type() == attempt_event()) {
                arrived.swap(handoff_->arrived);
                link = handoff_->link;
            }
        }
        if (link == nullptr) {
            return event->type() == attempt_event() || QObject::event(event);
        }
        for (const std::shared_ptr<Connection>& connection : arrived) {
            link->take_over(connection);
        }
        return true;
    }

  private:
    std::shared_ptr<Handoff> handoff_;
};

BrokerLink::BrokerLink(LinkConfig config, Ticker& ticker, LinkListener& listener)
    : config_(std::move(config)),
      ticker_(ticker),
      listener_(listener),
      handoff_(std::make_shared<Handoff>()),
      context_(std::make_unique<Receiver>(handoff_)) {
    initialise_library();
    static_cast<void>(Receiver::attempt_event());  // registered here, before any thread asks
    handoff_->link = this;
    handoff_->context = context_.get();
    misc_timer_ = ticker_.make_timer([this] { on_misc(); });
    retry_timer_ = ticker_.make_timer([this] {
        retry_timer_->stop();
        attempt();
    });
    timeout_timer_ = ticker_.make_timer([this] {
        timeout_timer_->stop();
        lose({"no answer within " + std::to_string(kConnectTimeout.count()) + " s", {}});
    });
}

BrokerLink::~BrokerLink() {
    {
        const std::lock_guard lock(handoff_->mutex);
        handoff_->link = nullptr;
        handoff_->context = nullptr;
    }
    if (state_ == State::kConnected && connection_) {
        // Queued like every packet: written now, as the link goes.
        (void)mosquitto_disconnect(connection_->mosq);
        (void)mosquitto_loop_write(connection_->mosq, 1);
    }
    drop_connection();
}

void BrokerLink::start() {
    if (state_ == State::kIdle) {
        attempt();
    }
}

std::optional<std::chrono::milliseconds> BrokerLink::retry_in() const {
    if (state_ != State::kWaiting) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(retry_at_ - ticker_.now());
}

void BrokerLink::attempt() {
    state_ = State::kConnecting;
    auto connection = std::make_shared<Connection>();
    connection_ = connection;
    timeout_timer_->start(kConnectTimeout);
    // The thread holds the attempt and the handoff, and so outlives nothing it needs.
    std::thread([config = config_, connection, handoff = handoff_] {
        set_up_and_connect(config, *connection);
        const std::lock_guard lock(handoff->mutex);
        if (handoff->link != nullptr) {
            // Taken on the link's thread (Receiver); dropped with the context when the link
            // goes.
            handoff->arrived.push_back(connection);
            QCoreApplication::postEvent(handoff->context, new QEvent(Receiver::attempt_event()));
        }
    }).detach();
}

void BrokerLink::take_over(const std::shared_ptr<Connection>& connection) {
    if (connection != connection_) {
        return;  // an attempt given up already
    }
    Connection& c = *connection;
    c.link = this;
    if (c.result != MOSQ_ERR_SUCCESS) {
        LinkLoss loss;
        // The library loads the TLS files as it connects, and on a near broker may have
        // begun the handshake too: its log tells which of them failed.
        const bool files = c.tls_files || c.errors.find("Unable to load") != std::string::npos ||
                           c.errors.find("inconsistent") != std::string::npos;
        if (c.result == MOSQ_ERR_TLS || c.tls_files) {
            loss.why = files ? "TLS files refused" : "TLS failed";
            const std::string detail =
                c.errors.empty() ? std::string(mosquitto_strerror(c.result)) : c.errors;
            loss.failure = files ? text::tls_files_refused(detail)
                                 : text::tls_failed(config_.broker.host, detail);
        } else if (c.result == MOSQ_ERR_EAI) {
            loss.why = gai_strerror(c.error_number);
            loss.failure = text::broker_not_found(config_.broker.host, loss.why);
        } else if (c.result == MOSQ_ERR_ERRNO) {
            loss.why = std::strerror(c.error_number);
        } else {
            loss.why = mosquitto_strerror(c.result);
        }
        lose(loss);
        return;
    }
    const int fd = mosquitto_socket(c.mosq);
    read_notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    write_notifier_ = new QSocketNotifier(fd, QSocketNotifier::Write, context_.get());
    QObject::connect(read_notifier_, &QSocketNotifier::activated, context_.get(),
                     [this] { on_readable(); });
    QObject::connect(write_notifier_, &QSocketNotifier::activated, context_.get(),
                     [this] { on_writable(); });
    misc_timer_->start(kMiscInterval);
    after_library_call(MOSQ_ERR_SUCCESS);
}

std::optional<int> BrokerLink::publish(const std::string& topic, std::string_view payload,
                                       int qos) {
    if (state_ != State::kConnected) {
        return std::nullopt;
    }
    int id = 0;
    const int result =
        mosquitto_publish(connection_->mosq, &id, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), qos, false);
    if (result != MOSQ_ERR_SUCCESS) {
        after_library_call(result);
        return std::nullopt;
    }
    if (!write_notifier_->isEnabled() && mosquitto_want_write(connection_->mosq)) {
        write_notifier_->setEnabled(true);
    }
    return id;
}

void BrokerLink::on_readable() {
    after_library_call(mosquitto_loop_read(connection_->mosq, 1));
}

void BrokerLink::on_writable() {
    // The library writes each packet queued with a write of its own: corked meanwhile, they
    // leave in as few segments as they fill, and the broker is woken once for them, not once
    // a packet (mqtt_logger_bench: a third less CPU a record from a backlog).
    const int fd = mosquitto_socket(connection_->mosq);
    const auto cork = [fd](int on) {
        (void)::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    };
    cork(1);
    const int result = mosquitto_loop_write(connection_->mosq, 1);
    cork(0);
    after_library_call(result);
}

void BrokerLink::on_misc() {
    if (connection_ && connection_->link == this) {
        after_library_call(mosquitto_loop_misc(connection_->mosq));
    }
}

void BrokerLink::after_library_call(int result) {
    const int error_number = errno;
    std::optional<LinkLoss> loss = std::move(pending_loss_);
    pending_loss_.reset();
    // A refusal the broker gave says more than the closed connection that follows it.
    if (result != MOSQ_ERR_SUCCESS && (!loss || !loss->failure)) {
        LinkLoss from_result;
        switch (result) {
            case MOSQ_ERR_ERRNO:
                from_result.why = std::strerror(error_number);
                break;
            case MOSQ_ERR_CONN_LOST:
                from_result.why = "the connection was lost";
                break;
            case MOSQ_ERR_TLS:
                from_result.why = "TLS failed";
                from_result.failure = text::tls_failed(config_.broker.host, connection_->errors);
                break;
            default:
                from_result.why = mosquitto_strerror(result);
                break;
        }
        loss = std::move(from_result);
    }
    // A TLS alert from the broker (a client certificate it wants, one it refuses) comes as a
    // lost connection, with OpenSSL's reason in the library's log.
    if (loss && !loss->failure && connection_->errors.find("OpenSSL") != std::string::npos) {
        loss->why = "TLS failed";
        loss->failure = text::tls_failed(config_.broker.host, connection_->errors);
    }
    if (loss) {
        lose(*loss);
        return;
    }
    write_notifier_->setEnabled(mosquitto_want_write(connection_->mosq));
    if (just_connected_) {
        just_connected_ = false;
        state_ = State::kConnected;
        timeout_timer_->stop();
        next_retry_ = kFirstRetry;
        connection_->errors.clear();
        listener_.on_connected();
    } else if (done_in_call_) {
        done_in_call_ = false;
        listener_.on_room();
    }
}

void BrokerLink::lose(const LinkLoss& loss) {
    drop_connection();
    state_ = State::kWaiting;
    schedule_retry();
    listener_.on_lost(loss);
}

void BrokerLink::drop_connection() {
    // Gone later: this may run within a notifier's own signal.
    for (QSocketNotifier* notifier : {read_notifier_, write_notifier_}) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    read_notifier_ = nullptr;
    write_notifier_ = nullptr;
    misc_timer_->stop();
    timeout_timer_->stop();
    just_connected_ = false;
    done_in_call_ = false;
    pending_loss_.reset();
    if (connection_) {
        connection_->link = nullptr;
        connection_.reset();
    }
}

void BrokerLink::schedule_retry() {
    retry_timer_->start(next_retry_);
    retry_at_ = ticker_.now() + next_retry_;
    next_retry_ = std::min<std::chrono::milliseconds>(next_retry_ * 2, kLongestRetry);
}

void BrokerLink::on_connect_callback(mosquitto* /*mosq*/, void* data, int result) {
    BrokerLink* link = static_cast<Connection*>(data)->link;
    if (link == nullptr) {
        return;
    }
    if (result == 0) {
        link->just_connected_ = true;
        return;
    }
    const LinkConfig& config = link->config_;
    LinkLoss loss{"refused", {}};
    if (result == kBadLogin311 || result == kBadLogin5 || result == kBadAuthMethod5) {
        loss.why = "login refused";
        loss.failure = text::login_refused(config.broker.host, config.credentials_path);
    } else if (result == kNotAuthorised311 || result == kNotAuthorised5) {
        loss.why = "not authorised";
        loss.failure = text::login_not_authorised(config.broker.host, config.credentials_path);
    } else {
        loss.why =
            result < 0x80 ? mosquitto_connack_string(result) : mosquitto_reason_string(result);
        loss.failure = text::broker_refused(config.broker.host, loss.why);
    }
    link->pending_loss_ = std::move(loss);
}

void BrokerLink::on_disconnect_callback(mosquitto* /*mosq*/, void* data, int /*result*/) {
    BrokerLink* link = static_cast<Connection*>(data)->link;
    if (link != nullptr && !link->pending_loss_) {
        link->pending_loss_ = LinkLoss{"the broker closed the connection", {}};
    }
}

void BrokerLink::on_publish_callback(mosquitto* /*mosq*/, void* data, int id) {
    BrokerLink* link = static_cast<Connection*>(data)->link;
    if (link != nullptr) {
        link->done_in_call_ = true;
        link->listener_.on_done(id);
    }
}

void BrokerLink::on_log_callback(mosquitto* /*mosq*/, void* data, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) == 0) {
        return;
    }
    std::string& errors = static_cast<Connection*>(data)->errors;
    if (errors.size() < kMostErrorText) {
        if (!errors.empty()) {
            errors += "; ";
        }
        errors += text;
    }
}

void BrokerLink::set_up_and_connect(const LinkConfig& config, Connection& c) {
    c.mosq = mosquitto_new(nullptr, true, &c);
    if (c.mosq == nullptr) {
        c.result = MOSQ_ERR_NOMEM;
        return;
    }
    mosquitto* mosq = c.mosq;
    mosquitto_log_callback_set(mosq, on_log_callback);
    mosquitto_connect_callback_set(mosq, on_connect_callback);
    mosquitto_disconnect_callback_set(mosq, on_disconnect_callback);
    mosquitto_publish_callback_set(mosq, on_publish_callback);
    (void)mosquitto_int_option(
        mosq, MOSQ_OPT_PROTOCOL_VERSION,
        config.version == MqttVersion::kV5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    (void)mosquitto_int_option(mosq, MOSQ_OPT_SEND_MAXIMUM, config.most_in_flight);
    // A message published is only queued, not written at once: what is queued is written
    // together when the event loop next finds the socket writable (on_writable).
    (void)mosquitto_threaded_set(mosq, true);
    if (config.credentials) {
        c.result = mosquitto_username_pw_set(mosq, config.credentials->username.c_str(),
                                             config.credentials->password.c_str());
        if (c.result != MOSQ_ERR_SUCCESS) {
            return;
        }
    }
    if (config.broker.tls) {
        const auto optional = [](const std::string& path) {
            return path.empty() ? nullptr : path.c_str();
        };
        if (config.ca_file.empty()) {
            (void)mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        // The broker's certificate and host name are verified (the library's default, kept).
        c.result = mosquitto_tls_set(
            mosq, optional(config.ca_file), config.ca_file.empty() ? "/etc/ssl/certs" : nullptr,
            optional(config.client_certificate), optional(config.client_key), no_pass_phrase);
        if (c.result != MOSQ_ERR_SUCCESS) {
            c.tls_files = true;
            if (c.errors.empty()) {
                c.errors =
                    "a file of mqtt_ca_file, mqtt_client_certificate or mqtt_client_key "
                    "cannot be opened, or a certificate has no key";
            }
            return;
        }
    }
    c.result = mosquitto_connect_async(mosq, config.broker.host.c_str(), config.broker.port,
                                       static_cast<int>(config.keepalive.count()));
    c.error_number = errno;
}

}  // namespace sorvanta
