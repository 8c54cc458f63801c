// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/session_events.h"
#include "core/ticker.h"
#include "mqtt/credentials.h"
#include "mqtt/mqtt_settings.h"

struct mosquitto;
class QObject;
class QSocketNotifier;

namespace sorvanta {

// What a link needs to reach its broker.
struct LinkConfig {
    BrokerAddress broker;
    MqttVersion version = MqttVersion::kV311;
    std::optional<Credentials> credentials;
    std::string credentials_path;  // named in a refused login's advice
    std::string ca_file;           // empty: the system's certificate authorities
    std::string client_certificate;
    std::string client_key;
    std::chrono::seconds keepalive{30};
    // Messages the library may have sent and not yet had acknowledged.
    int most_in_flight = 1000;
};

// Why a connection went, or never came.
struct LinkLoss {
    std::string why;                 // "Connection refused", "the broker closed the connection"
    std::optional<Message> failure;  // one for the user to mend: a refused login, TLS
};

class LinkListener {
  public:
    virtual ~LinkListener() = default;
    // The broker took the connection: publishing may begin.
    virtual void on_connected() = 0;
    // The message published with `id` is done with: acknowledged at QoS 1, sent at QoS 0.
    // Called while the link reads or writes: publish nothing from here.
    virtual void on_done(int id) = 0;
    // The connection went or could not be made; the link tries again by itself.
    virtual void on_lost(const LinkLoss& loss) = 0;
    // Messages were done with during a read or write that has now returned: room to publish.
    virtual void on_room() {}
};

// A connection to a broker through libmosquitto, driven from the application's event loop: the
// library's socket watched by notifiers, its housekeeping on a timer of the ticker. (On the
// library's own thread, with its acknowledgements handed back to the event loop, the same
// messages took two and a half times the CPU and went at half the rate: mqtt_bench.) Each
// attempt has a library object of its own, so nothing of a lost connection is sent again by
// the library: what was not acknowledged is the caller's to publish again. What is published
// is written once the event loop comes round, all that was published meanwhile together. The
// connection is opened on a short-lived thread (looking up the host name and loading TLS files
// can take seconds), then handed to the event loop's thread, where everything else happens. A
// lost connection is tried again after 1 s, then after twice as long each time up to 30 s.
class BrokerLink {
  public:
    static constexpr std::chrono::seconds kFirstRetry{1};
    static constexpr std::chrono::seconds kLongestRetry{30};
    // An attempt that the broker has not answered by then is given up and tried again.
    static constexpr std::chrono::seconds kConnectTimeout{10};

    BrokerLink(LinkConfig config, Ticker& ticker, LinkListener& listener);
    // Closes the connection without waiting for anything.
    ~BrokerLink();
    BrokerLink(const BrokerLink&) = delete;
    BrokerLink& operator=(const BrokerLink&) = delete;

    // Begins connecting, unless connected or connecting already.
    void start();

    [[nodiscard]] bool connected() const { return state_ == State::kConnected; }
    // Publishes; the message's id, or nothing when the link is not connected (on_lost follows
    // when it has just gone).
    [[nodiscard]] std::optional<int> publish(const std::string& topic, std::string_view payload,
                                             int qos);

    // The wait before the next attempt while one is due; for the state shown and for tests.
    [[nodiscard]] std::optional<std::chrono::milliseconds> retry_in() const;
    [[nodiscard]] const LinkConfig& config() const { return config_; }

  private:
    enum class State { kIdle, kConnecting, kConnected, kWaiting };
    struct Connection;
    struct Handoff;
    class Receiver;

    void attempt();
    void take_over(const std::shared_ptr<Connection>& connection);
    void on_readable();
    void on_writable();
    void on_misc();
    // After each call into the library: a connection it lost is let go, and the socket is
    // watched for writing while the library has something to send.
    void after_library_call(int result);
    void lose(const LinkLoss& loss);
    void drop_connection();
    void schedule_retry();

    static void set_up_and_connect(const LinkConfig& config, Connection& c);
    static void on_connect_callback(mosquitto* mosq, void* data, int result);
    static void on_disconnect_callback(mosquitto* mosq, void* data, int result);
    static void on_publish_callback(mosquitto* mosq, void* data, int id);
    static void on_log_callback(mosquitto* mosq, void* data, int level, const char* text);

    LinkConfig config_;
    Ticker& ticker_;
    LinkListener& listener_;
    State state_ = State::kIdle;
    std::shared_ptr<Handoff> handoff_;
    std::unique_ptr<QObject> context_;  // owns the notifiers; receives the handed-over attempt
    std::shared_ptr<Connection> connection_;
    QSocketNotifier* read_notifier_ = nullptr;
    QSocketNotifier* write_notifier_ = nullptr;
    std::unique_ptr<Timer> misc_timer_;
    std::unique_ptr<Timer> retry_timer_;
    std::unique_ptr<Timer> timeout_timer_;
    std::chrono::milliseconds next_retry_ = kFirstRetry;
    std::chrono::steady_clock::time_point retry_at_{};
    // Set by the library's callbacks during a call into it, acted on after the call.
    std::optional<LinkLoss> pending_loss_;
    bool just_connected_ = false;
    bool done_in_call_ = false;
};

}  // namespace sorvanta
