// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/network_port.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <variant>

#include "net/network_address.h"

namespace sorvanta {

namespace {

// How often a quiet RFC 2217 link is looked at: a dead one is found within this much of the
// probe's limits.
constexpr std::chrono::milliseconds kProbeCheck{5000};
// One read from the socket at most.
constexpr std::size_t kChunkSize = std::size_t{64} << 10;

std::string location_text(const PortLocation& where) {
    if (const auto* address = std::get_if<NetworkAddress>(&where)) {
        return address_text(*address);
    }
    if (const auto* com = std::get_if<ComPort>(&where)) {
        return "COM" + std::to_string(com->number);
    }
    return std::get<DevicePath>(where).path;
}

void set_option(int socket, int level, int name, int value) {
    // Each is a refinement: a system without one still carries the line.
    (void)::setsockopt(socket, level, name, &value, sizeof value);
}

}  // namespace

NetworkPort::NetworkPort(Ticker& ticker, Clock clock, QObject* parent)
    : QObject(parent),
      ticker_(ticker),
      clock_(std::move(clock)),
      connector_(ticker),
      set_up_timer_(ticker.make_timer([this] {
          com_port_->time_out();
          lose_link(com_port_->failure().number);
      })),
      probe_timer_(ticker.make_timer([this] { on_probe_tick(); })),
      busy_read_timer_(ticker.make_timer([this] { on_busy_read(); })) {}

NetworkPort::~NetworkPort() {
    close();
}

PortError NetworkPort::open(const PortConfig& config) {
    close();
    where_ = location_text(config.where);
    const auto* address = std::get_if<NetworkAddress>(&config.where);
    if (address == nullptr || address->host.empty() || address->port == 0 ||
        (address->scheme != kRfc2217Scheme && address->scheme != kTcpScheme)) {
        return PortError{EINVAL};
    }
    telnet_ = address->scheme == kRfc2217Scheme;
    if (telnet_) {
        if (const PortError refused = ComPortClient::check(config.speed, config.format)) {
            return refused;
        }
        com_port_.emplace(config.speed, config.format);
    }
    state_ = State::kConnecting;
    connector_.start(address->host, address->port, kConnectTimeout,
                     [this](int socket, PortError error) { on_connected(socket, error); });
    return {};
}

void NetworkPort::close() {
    connector_.cancel();
    set_up_timer_->stop();
    probe_timer_->stop();
    busy_read_timer_->stop();
    line_busy_ = false;
    if (socket_ >= 0 && !out_.empty()) {
        // A last try; what does not go now is lost.
        [[maybe_unused]] const ssize_t sent =
            ::send(socket_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    release_socket();
    state_ = State::kClosed;
    reached_ = false;
    failure_ = {};
    com_port_.reset();
    telnet_reader_ = telnet::Reader();
    commands_.clear();
    in_.clear();
    out_.clear();
    held_.clear();
    reading_paused_ = false;
    probe_sent_.reset();
    // What this opening had to tell is no news to a caller who closed it.
    line_up_pending_ = false;
    pending_events_.clear();
}

void NetworkPort::on_connected(int socket, PortError error) {
    if (error) {
        lose_link(error.number);
        return;
    }
    socket_ = socket;
    set_socket_options();
    read_notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(read_notifier_, &QSocketNotifier::activated, this, [this] { on_socket_readable(); });
    write_notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Write, this);
    write_notifier_->setEnabled(false);
    connect(write_notifier_, &QSocketNotifier::activated, this, [this] { on_socket_writable(); });
    last_received_ = ticker_.now();
    if (!telnet_) {
        line_up();
        return;
    }
    state_ = State::kSettingUp;
    out_ = com_port_->start();
    set_up_timer_->start(kSetUpTimeout);
    flush_output();
}

void NetworkPort::line_up() {
    state_ = State::kConnected;
    reached_ = true;
    set_up_timer_->stop();
    out_ += held_;
    std::string().swap(held_);
    if (telnet_) {
        probe_sent_.reset();
        probe_timer_->start(kProbeCheck);
    }
    line_up_pending_ = true;
    schedule_delivery();
    flush_output();
}

void NetworkPort::set_socket_options() const {
    set_option(socket_, SOL_SOCKET, SO_KEEPALIVE, 1);
    set_option(socket_, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(kKeepAliveIdle.count()));
    set_option(socket_, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(kKeepAliveInterval.count()));
    set_option(socket_, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
    set_option(socket_, IPPROTO_TCP, TCP_USER_TIMEOUT,
               static_cast<int>(kUnacknowledgedLimit.count()));
    // Commands to an instrument are short and wanted at once.
    set_option(socket_, IPPROTO_TCP, TCP_NODELAY, 1);
}

std::size_t NetworkPort::waiting() {
    if (!reached_) {
        return 0;
    }
    if (in_.empty() && !drained_) {
        fill_from_socket();
    }
    return in_.size();
}

Received NetworkPort::read(std::size_t most) {
    if (!reached_) {
        return {};
    }
    if (in_.empty() && !drained_) {
        fill_from_socket();
    }
    Received received = in_.take(most);
    if (reading_paused_ && in_.size() <= kReceiveLimit / 2) {
        reading_paused_ = false;
        update_read_notifier();
    }
    return received;
}

void NetworkPort::discard() {
    in_.clear();
    if (reading_paused_) {
        reading_paused_ = false;
        update_read_notifier();
    }
    // What the system holds now goes too; the Telnet commands in it are still obeyed.
    fill_from_socket();
    in_.clear();
    if (state_ == State::kConnected && telnet_) {
        out_ += ComPortClient::purge_received();
        flush_output();
    }
}

PortError NetworkPort::write(std::string_view bytes) {
    if (state_ == State::kClosed) {
        return PortError{EIO};
    }
    std::string escaped;
    if (telnet_) {
        telnet::append_escaped(bytes, escaped);
        bytes = escaped;
    }
    if (out_.size() + held_.size() + bytes.size() > kSendLimit) {
        raise(LineEvent::kTxFull);
        return PortError{EIO};
    }
    if (state_ != State::kConnected) {
        held_.append(bytes);
        return {};
    }
    out_.append(bytes);
    flush_output();
    return state_ == State::kClosed ? PortError{EIO} : PortError{};
}

void NetworkPort::on_socket_readable() {
    read_and_tell();
    const auto now = ticker_.now();
    // A ticker whose time stands (a test's) shows no pace: each notification is read as it
    // comes.
    const bool busy = now > last_notified_ && now - last_notified_ < kBusyReadInterval;
    last_notified_ = now;
    if (socket_ >= 0 && busy) {
        line_busy_ = true;
        update_read_notifier();
        busy_read_timer_->start(kBusyReadInterval);
    }
}

void NetworkPort::on_busy_read() {
    if (read_and_tell() > 0 && socket_ >= 0) {
        busy_read_timer_->start(kBusyReadInterval);  // a tick from now, not from the last one
        return;
    }
    // Quiet again (or full, or gone): the next bytes wake the program at once.
    end_busy_reading();
}

void NetworkPort::end_busy_reading() {
    busy_read_timer_->stop();
    line_busy_ = false;
    update_read_notifier();
}

std::size_t NetworkPort::read_and_tell() {
    const bool was_readable = reached_;
    const std::size_t before = in_.size();
    const std::size_t got = fill_from_socket();
    // Run by the event loop itself, so the listener may be told here.
    if (listener_ != nullptr && reached_ && !in_.empty() &&
        (in_.size() > before || !was_readable)) {
        listener_->on_readable();
    }
    return got;
}

std::size_t NetworkPort::fill_from_socket() {
    if (socket_ < 0 || reading_paused_) {
        return 0;
    }
    chunk_.resize(kChunkSize);
    std::size_t got = 0;
    drained_ = false;
    while (in_.size() < kReceiveLimit) {
        const ssize_t n = ::recv(socket_, chunk_.data(), chunk_.size(), 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            last_received_ = ticker_.now();
            probe_sent_.reset();
            drained_ = static_cast<std::size_t>(n) < chunk_.size();
            take_in(std::string_view(chunk_.data(), static_cast<std::size_t>(n)), clock_());
            if (socket_ < 0 || drained_) {
                break;  // set-up failed, or the system had no more
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            drained_ = true;
            break;
        }
        lose_link(n == 0 ? ECONNRESET : errno);
        break;
    }
    if (socket_ >= 0 && in_.size() >= kReceiveLimit) {
        // Full: what else comes waits in the system and then at the server, and the notifier
        // (which would report readable without end) rests until the reader has made room.
        reading_paused_ = true;
        update_read_notifier();
    }
    return got;
}

void NetworkPort::take_in(std::string_view chunk, const LocalTime& arrived) {
    if (!telnet_) {
        in_.append(chunk, arrived);
        return;
    }
    decoded_.clear();
    telnet_reader_.feed(chunk, decoded_, commands_);
    in_.append(decoded_, arrived);
    if (!commands_.empty()) {
        handle_commands();
    }
}

void NetworkPort::handle_commands() {
    std::vector<LineEvent> events;
    for (const telnet::Command& command : commands_) {
        com_port_->on_command(command, out_, events);
    }
    commands_.clear();
    if (state_ == State::kSettingUp) {
        if (com_port_->phase() == ComPortClient::Phase::kReady) {
            line_up();
        } else if (com_port_->phase() == ComPortClient::Phase::kFailed) {
            lose_link(com_port_->failure().number);
            return;
        }
    }
    // Conditions of a line that is not up yet belong to no record.
    if (reached_) {
        for (const LineEvent event : events) {
            raise(event);
        }
    }
    flush_output();
}

void NetworkPort::update_read_notifier() {
    if (read_notifier_ != nullptr) {
        read_notifier_->setEnabled(!reading_paused_ && !line_busy_);
    }
}

void NetworkPort::on_socket_writable() {
    flush_output();
}

void NetworkPort::flush_output() {
    if (socket_ < 0) {
        return;
    }
    std::size_t sent = 0;
    while (sent < out_.size()) {
        const ssize_t n = ::send(socket_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;  // the notifier says when there is room again
        }
        lose_link(n < 0 ? errno : EIO);
        return;
    }
    out_.erase(0, sent);
    write_notifier_->setEnabled(!out_.empty());
}

void NetworkPort::on_probe_tick() {
    if (state_ != State::kConnected) {
        return;
    }
    const auto now = ticker_.now();
    if (reading_paused_) {
        // The socket is left unread on purpose: its silence says nothing about the link.
        last_received_ = now;
        probe_sent_.reset();
        return;
    }
    if (probe_sent_) {
        if (now - *probe_sent_ >= kProbeAnswer) {
            lose_link(ETIMEDOUT);
        }
        return;
    }
    if (now - last_received_ >= kQuietBeforeProbe) {
        out_ += ComPortClient::speed_query();
        probe_sent_ = now;
        flush_output();
    }
}

void NetworkPort::lose_link(int error) {
    if (state_ == State::kClosed) {
        return;
    }
    connector_.cancel();
    set_up_timer_->stop();
    probe_timer_->stop();
    busy_read_timer_->stop();
    line_busy_ = false;
    release_socket();
    state_ = State::kClosed;
    failure_ = PortError{error};
    out_.clear();
    held_.clear();
    reading_paused_ = false;
    // Bytes of a line that never came up are no records; those of a lost link stay readable.
    if (!reached_) {
        in_.clear();
    }
    raise(LineEvent::kHangUp);
}

void NetworkPort::release_socket() {
    // The notifiers may be the ones whose signal is running now: disabled at once (the
    // dispatcher must never poll a closed descriptor), deleted later.
    for (QSocketNotifier** notifier : {&read_notifier_, &write_notifier_}) {
        if (*notifier != nullptr) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    drained_ = false;
}

void NetworkPort::raise(LineEvent event) {
    // One pending event per kind: a condition reported twice before the listener gets round
    // to it is still one report.
    if (std::find(pending_events_.begin(), pending_events_.end(), event) != pending_events_.end()) {
        return;
    }
    pending_events_.push_back(event);
    schedule_delivery();
}

void NetworkPort::schedule_delivery() {
    if (!delivery_scheduled_) {
        delivery_scheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { deliver_events(); }, Qt::QueuedConnection);
    }
}

void NetworkPort::deliver_events() {
    delivery_scheduled_ = false;
    std::vector<LineEvent> events;
    events.swap(pending_events_);
    if (std::exchange(line_up_pending_, false) && listener_ != nullptr) {
        listener_->on_line_up();
    }
    for (const LineEvent event : events) {
        if (listener_ != nullptr) {
            listener_->on_line_event(event);
        }
    }
}

}  // namespace sorvanta
