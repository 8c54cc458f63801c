// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/local_time.h"
#include "core/port.h"
#include "core/ticker.h"
#include "net/com_port_client.h"
#include "net/stamped_buffer.h"
#include "net/tcp_connector.h"
#include "net/telnet.h"

class QSocketNotifier;

namespace sorvanta {

// A line reached through a device server on the network: rfc2217:// (the line's settings sent
// with the Telnet COM-port option) or tcp:// (the bytes as they come; the line's settings are
// the server's business). It only ever connects. Everything happens on the thread that owns it
// (the application's), with a non-blocking socket and notifiers; the name is resolved on a
// worker thread.
//
// Opening returns at once. A config this port cannot take fails there (22); otherwise open()
// returns 0 and the port is open while it reaches its server: it connects (within
// kConnectTimeout) and, for RFC 2217, sets the line up (within kSetUpTimeout), and then the
// listener hears on_line_up. Nothing is readable until the line is up; what is written
// meanwhile is sent once it is. An opening that fails later ends as a lost link does:
// is_open() turns false, the listener hears kHangUp, and failure() says why (2 the name does
// not resolve, 111 refused, 110 timed out, 113 no route, 93 the server refuses the COM-port
// option, 22 it keeps another speed or format), while reached() tells the two apart.
//
// A lost link (the server gone, a reset, a dead peer found by TCP keepalive or by sent bytes
// left unacknowledged, within about half a minute, or an RFC 2217 server that does not answer a
// question within kProbeAnswer after kQuietBeforeProbe of silence) is kHangUp too: the bytes
// received before it stay readable until taken. The port never reconnects by itself.
class NetworkPort final : public QObject, public Port {
  public:
    static constexpr std::chrono::milliseconds kConnectTimeout{5000};
    static constexpr std::chrono::milliseconds kSetUpTimeout{5000};
    // An RFC 2217 server quiet this long is asked the line's speed, and must answer (with any
    // byte) within kProbeAnswer. A plain TCP stream has no question to ask: a quiet instrument
    // is not a dead link, so there only TCP keepalive finds one.
    static constexpr std::chrono::milliseconds kQuietBeforeProbe{15000};
    static constexpr std::chrono::milliseconds kProbeAnswer{10000};
    // TCP keepalive: probes after this much silence, this far apart, this many unanswered.
    static constexpr std::chrono::seconds kKeepAliveIdle{10};
    static constexpr std::chrono::seconds kKeepAliveInterval{5};
    static constexpr int kKeepAliveProbes = 3;
    // Sent bytes left unacknowledged this long end the link; on Linux this also bounds how long
    // keepalive probes go unanswered.
    static constexpr std::chrono::milliseconds kUnacknowledgedLimit{30000};

    // A stream whose readable notifications come less than this apart is busy: it is read again
    // this much later, and the socket's notifier rests until the stream has gone quiet, so
    // short lines coming fast wake the program once a tick, not once a line (each costs the
    // reader a pass). What arrives meanwhile waits in the system; the reader may take it at any
    // time through waiting(). Slower lines are read as each comes.
    static constexpr std::chrono::milliseconds kBusyReadInterval{1};

    // Received bytes held for the reader. Past this the socket is left unread, so the server
    // is slowed down by TCP itself and nothing is lost.
    static constexpr std::size_t kReceiveLimit = std::size_t{1} << 20;
    // Bytes written and not yet sent, escaping included. A write that does not fit raises
    // kTxFull and sends nothing.
    static constexpr std::size_t kSendLimit = std::size_t{64} << 10;

    enum class State {
        kClosed,
        kConnecting,  // resolving the name and connecting
        kSettingUp,   // connected, the RFC 2217 server setting the line up
        kConnected,   // the line is up
    };

    // Timers come from `ticker`; the time received bytes arrived is read from `clock`.
    explicit NetworkPort(Ticker& ticker, Clock clock = system_local_time,
                         QObject* parent = nullptr);
    ~NetworkPort() override;
    NetworkPort(const NetworkPort&) = delete;
    NetworkPort& operator=(const NetworkPort&) = delete;

    PortError open(const PortConfig& config) override;
    void close() override;
    [[nodiscard]] bool is_open() const override { return state_ != State::kClosed; }

    [[nodiscard]] std::size_t waiting() override;
    [[nodiscard]] Received read(std::size_t most) override;
    void discard() override;
    PortError write(std::string_view bytes) override;

    [[nodiscard]] std::string where() const override { return where_; }
    void set_listener(PortListener* listener) override { listener_ = listener; }

    [[nodiscard]] State state() const { return state_; }
    // Why the last opening failed, or why its link was lost (104 when the server closed it);
    // 0 while it goes well and after close().
    [[nodiscard]] PortError failure() const { return failure_; }
    // Whether the last opening got its line up: a kHangUp with reached() false is an opening
    // that failed, one with reached() true a link that was lost.
    [[nodiscard]] bool reached() const { return reached_; }

    // The system's resolver unless replaced; tests give one that needs no name server.
    void set_resolver(Resolver resolver) { connector_.set_resolver(std::move(resolver)); }

  private:
    void on_connected(int socket, PortError error);
    void line_up();
    void set_socket_options() const;

    void on_socket_readable();
    void on_busy_read();
    // Reads what the socket holds and tells the listener of new data; returns the bytes read.
    std::size_t read_and_tell();
    void end_busy_reading();
    // Reads what the socket holds into the receive buffer; returns the data bytes that came.
    std::size_t fill_from_socket();
    void take_in(std::string_view chunk, const LocalTime& arrived);
    void handle_commands();
    void update_read_notifier();
    void on_socket_writable();
    void flush_output();
    void on_probe_tick();

    // Ends the opening or the link: the socket goes, the listener hears kHangUp.
    void lose_link(int error);
    void release_socket();

    // Events are queued and delivered from the event loop, never from inside a call the
    // listener is making.
    void raise(LineEvent event);
    void schedule_delivery();
    void deliver_events();

    Ticker& ticker_;
    Clock clock_;
    TcpConnector connector_;
    std::unique_ptr<Timer> set_up_timer_;
    std::unique_ptr<Timer> probe_timer_;
    std::unique_ptr<Timer> busy_read_timer_;

    State state_ = State::kClosed;
    std::string where_;
    bool telnet_ = false;  // rfc2217: the stream is Telnet
    std::optional<ComPortClient> com_port_;
    telnet::Reader telnet_reader_;
    std::vector<telnet::Command> commands_;  // read and not yet handled
    PortError failure_;
    bool reached_ = false;

    int socket_ = -1;
    QSocketNotifier* read_notifier_ = nullptr;
    QSocketNotifier* write_notifier_ = nullptr;
    bool reading_paused_ = false;  // the receive buffer is full
    bool line_busy_ = false;       // read by busy_read_timer_, not by the notifier
    // The last read emptied the socket: until the notifier (or the busy read) says more has
    // come, a reader asking what waits costs no system call.
    bool drained_ = false;
    std::chrono::steady_clock::time_point last_notified_;  // the last readable notification

    StampedBuffer in_;
    std::string chunk_;    // one read from the socket
    std::string decoded_;  // its data, once the Telnet commands are out
    std::string out_;      // on its way to the server, escaped
    std::string held_;     // written before the line was up, escaped

    std::chrono::steady_clock::time_point last_received_;
    std::optional<std::chrono::steady_clock::time_point> probe_sent_;

    PortListener* listener_ = nullptr;
    bool line_up_pending_ = false;  // told before the events: nothing follows a hang-up
    std::vector<LineEvent> pending_events_;
    bool delivery_scheduled_ = false;
};

}  // namespace sorvanta
