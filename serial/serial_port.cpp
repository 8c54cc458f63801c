// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serial/port_error.h"
#include "serial/port_names.h"
#include "serial/system_console.h"

namespace sorvanta {

SerialPort::SerialPort(QObject* parent) : QObject(parent), counter_source_(read_kernel_counters) {
    out_.reserve(kOutBufferSize);
    // Children, so whatever may wake the event loop for the port can be found from it. Members
    // go before the object's children are deleted, so each leaves its parent first.
    counter_timer_.setParent(this);
    busy_read_timer_.setParent(this);
    counter_timer_.setInterval(kCounterPollInterval);
    counter_timer_.setTimerType(Qt::CoarseTimer);
    connect(&counter_timer_, &QTimer::timeout, this, [this] { read_counters(); });
    busy_read_timer_.setSingleShot(true);
    busy_read_timer_.setTimerType(Qt::PreciseTimer);
    busy_read_timer_.setInterval(kBusyReadInterval);
    connect(&busy_read_timer_, &QTimer::timeout, this, [this] { on_busy_read(); });
}

SerialPort::~SerialPort() {
    if (fd_ >= 0) {
        release_descriptor();
    }
}

int SerialPort::CommPort(std::int16_t port) {
    if (fd_ >= 0 && (port != comm_port_ || !device_.empty())) {
        return port_error::kBusy;
    }
    comm_port_ = port;
    device_.clear();
    return 0;
}

int SerialPort::CommDevice(std::string_view path) {
    if (fd_ >= 0 && path != device_) {
        return port_error::kBusy;
    }
    device_ = path;
    return 0;
}

std::string SerialPort::DevicePath() const {
    return device_.empty() ? port_device_path(comm_port_, device_root_) : device_;
}

int SerialPort::LineSettings(std::string_view text) {
    const auto mode = parse_settings(text);
    if (!mode) {
        return port_error::kInvalidSettings;
    }
    if (fd_ >= 0) {
        if (const int err = line_termios::apply(fd_, *mode, flow_); err != 0) {
            (void)line_termios::apply(fd_, mode_, flow_);
            return port_error::from_errno(err);
        }
    }
    mode_ = *mode;
    return 0;
}

int SerialPort::Handshaking(FlowControl flow) {
    if (fd_ >= 0) {
        if (const int err = line_termios::apply(fd_, mode_, flow); err != 0) {
            (void)line_termios::apply(fd_, mode_, flow_);
            return port_error::from_errno(err);
        }
    }
    flow_ = flow;
    return 0;
}

int SerialPort::InputLen(int count) {
    if (count < 0) {
        return port_error::kInvalidSettings;
    }
    input_len_ = count;
    return 0;
}

int SerialPort::DTREnable(bool on) {
    return enable_modem_line(TIOCM_DTR, on, dtr_);
}

int SerialPort::RTSEnable(bool on) {
    return enable_modem_line(TIOCM_RTS, on, rts_);
}

int SerialPort::enable_modem_line(int line, bool on, bool& setting) {
    // Applied at once while open; otherwise remembered for the next opening.
    if (fd_ >= 0) {
        if (const int err = set_modem_line(line, on); err != 0) {
            return port_error::from_errno(err);
        }
    }
    setting = on;
    return 0;
}

int SerialPort::RThreshold(int count) {
    if (count < 0) {
        return port_error::kInvalidSettings;
    }
    rthreshold_ = count;
    return 0;
}

int SerialPort::SThreshold(int count) {
    if (count < 0) {
        return port_error::kInvalidSettings;
    }
    sthreshold_ = count;
    return 0;
}

int SerialPort::PortOpen(bool open) {
    if (!open) {
        close_port();
        return 0;
    }
    if (fd_ >= 0) {
        return 0;
    }
    close_port();  // bytes left over from a hang-up do not belong to the new opening
    return open_port();
}

int SerialPort::open_port() {
    const std::string path = DevicePath();
    if (path.empty()) {
        return port_error::kNoSuchPort;
    }
    // On many PCs the first UART is the kernel's console: opening it would take the console's
    // line, and its output would be read as records. It is held by the system, so busy.
    if (is_system_console(path, device_root_)) {
        return port_error::kBusy;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return port_error::from_errno(errno);
    }
    const auto give_up = [fd](int err) {
        ::close(fd);
        return port_error::from_errno(err);
    };
    if (::isatty(fd) == 0) {
        return give_up(ENOTTY);
    }
    // The lock comes first: it is what stops a second opener that runs as root, and a loser
    // must not touch the exclusive flag of the line the winner holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return give_up(errno);
    }
    // Stops other programs' opens with EBUSY while we hold the line.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        return give_up(errno);
    }
    if (const int err = line_termios::save(fd, saved_line_); err != 0) {
        (void)::ioctl(fd, TIOCNXCL);
        return give_up(err);
    }
    fd_ = fd;
    int err = line_termios::apply(fd_, mode_, flow_);
    if (err == 0) {
        err = set_modem_line(TIOCM_DTR, dtr_);
    }
    if (err == 0) {
        err = set_modem_line(TIOCM_RTS, rts_);
    }
    if (err != 0) {
        release_descriptor();
        return port_error::from_errno(err);
    }

    in_head_ = 0;
    in_count_ = 0;
    reading_paused_ = false;
    line_busy_ = false;
    out_.clear();
    read_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(read_notifier_, &QSocketNotifier::activated, this, [this] { on_readable(); });
    write_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    write_notifier_->setEnabled(false);
    connect(write_notifier_, &QSocketNotifier::activated, this, [this] { on_writable(); });

    start_counting();
    return 0;
}

void SerialPort::start_counting() {
    last_counters_ = (fd_ >= 0 && counter_source_) ? counter_source_(fd_) : std::nullopt;
    // A line without counters (a pseudo-terminal) is not asked again, nor woken up for.
    if (last_counters_) {
        counter_timer_.start();
    } else {
        counter_timer_.stop();
    }
}

void SerialPort::close_port() {
    if (fd_ >= 0) {
        if (!out_.empty()) {
            // A last try; what does not go is lost.
            [[maybe_unused]] const ssize_t sent = ::write(fd_, out_.data(), out_.size());
        }
        release_descriptor();
    }
    in_head_ = 0;
    in_count_ = 0;
    reading_paused_ = false;
}

void SerialPort::release_descriptor() {
    counter_timer_.stop();
    busy_read_timer_.stop();
    line_busy_ = false;
    // The notifiers may be the ones whose signal is running now: disable at once (the
    // dispatcher must never poll a closed descriptor), delete later.
    for (QSocketNotifier** notifier : {&read_notifier_, &write_notifier_}) {
        if (*notifier != nullptr) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    // After a hang-up these fail harmlessly. The exclusive flag belongs to the line, not to
    // our descriptor: left set, it would refuse the next opening while anyone else (the other
    // end of a pseudo-terminal) still holds the line.
    (void)line_termios::restore(fd_, saved_line_);
    (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also drops the flock
    fd_ = -1;
    last_counters_.reset();
    out_.clear();
}

int SerialPort::set_modem_line(int line, bool raised) {
    if (::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &line) == 0) {
        return 0;
    }
    // A line without modem-control lines (a pseudo-terminal, some adapters) has nothing to
    // raise: that is not a failure.
    if (errno == ENOTTY || errno == EINVAL) {
        return 0;
    }
    return errno;
}

int SerialPort::InBufferCount() {
    // The acquisition loop asks once per byte: only an empty buffer costs a system call.
    if (in_count_ == 0) {
        fill_from_line();
    }
    return static_cast<int>(in_count_);
}

int SerialPort::InBufferCount(int count) {
    if (count != 0) {
        return port_error::kInvalidSettings;
    }
    in_head_ = 0;
    in_count_ = 0;
    if (fd_ >= 0) {
        (void)::tcflush(fd_, TCIFLUSH);
    }
    resume_reading();
    return 0;
}

std::string SerialPort::Input() {
    if (in_count_ == 0) {
        fill_from_line();
    }
    const std::size_t n =
        input_len_ == 0 ? in_count_ : std::min(in_count_, static_cast<std::size_t>(input_len_));
    std::string taken(in_.data() + in_head_, n);
    in_head_ += n;
    in_count_ -= n;
    if (in_count_ == 0) {
        in_head_ = 0;
    }
    if (reading_paused_ && in_count_ <= kInBufferSize / 2) {
        resume_reading();
    }
    return taken;
}

int SerialPort::Output(std::string_view text) {
    if (fd_ < 0) {
        return port_error::kIo;
    }
    if (text.size() > kOutBufferSize - out_.size()) {
        raise(comm_event::kTxFull);
        return port_error::kIo;
    }
    if (text.empty()) {
        return 0;
    }
    out_.append(text);
    flush_output();
    return fd_ >= 0 ? 0 : port_error::kIo;
}

void SerialPort::set_line_counter_source(LineCounterSource source) {
    counter_source_ = std::move(source);
    start_counting();
}

std::size_t SerialPort::fill_from_line() {
    if (fd_ < 0 || in_count_ == kInBufferSize) {
        return 0;
    }
    if (in_head_ != 0) {
        std::memmove(in_.data(), in_.data() + in_head_, in_count_);
        in_head_ = 0;
    }
    std::size_t got = 0;
    while (in_count_ < kInBufferSize) {
        const std::size_t room = kInBufferSize - in_count_;
        const ssize_t n = ::read(fd_, in_.data() + in_count_, room);
        if (n > 0) {
            in_count_ += static_cast<std::size_t>(n);
            got += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < room) {
                break;  // the kernel had no more
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // With VMIN 1 a read returns 0 only on hang-up; EIO is what a pseudo-terminal's slave
        // answers once its master is gone. Any other failure leaves the line as unusable.
        hang_up();
        break;
    }
    if (fd_ >= 0 && in_count_ == kInBufferSize && !reading_paused_) {
        // Full: what else arrives waits in the kernel, and the notifier (which would report
        // readable without end) rests until Input has made room.
        reading_paused_ = true;
        update_read_notifier();
    }
    if (got > 0 && rthreshold_ > 0 && in_count_ >= static_cast<std::size_t>(rthreshold_)) {
        raise(comm_event::kEvReceive);
    }
    return got;
}

void SerialPort::resume_reading() {
    reading_paused_ = false;
    update_read_notifier();
}

void SerialPort::update_read_notifier() {
    if (read_notifier_ != nullptr) {
        read_notifier_->setEnabled(!reading_paused_ && !line_busy_);
    }
}

void SerialPort::on_readable() {
    read_from_event_loop();
    // Chunks coming faster than a tick apart make the line busy: it is read again a tick from
    // now instead of at every chunk the kernel passes on, so a stream of short lines wakes the
    // program once a tick, not once a line. Slower lines wake it once each, as before.
    const auto now = std::chrono::steady_clock::now();
    const bool busy = now - last_readable_ < kBusyReadInterval;
    last_readable_ = now;
    if (fd_ >= 0 && busy) {
        line_busy_ = true;
        update_read_notifier();
        busy_read_timer_.start();
    }
}

void SerialPort::on_busy_read() {
    const std::size_t got = read_from_event_loop();
    if (fd_ < 0) {
        return;
    }
    if (got > 0) {
        busy_read_timer_.start();
    } else {
        // Quiet again: the next byte wakes the program at once.
        line_busy_ = false;
        update_read_notifier();
    }
}

std::size_t SerialPort::read_from_event_loop() {
    // Run by the event loop itself, so the events this raises are handled here, at its end,
    // instead of costing the loop another pass.
    notifying_ = true;
    const std::size_t got = fill_from_line();
    read_counters();
    notifying_ = false;
    if (!delivery_scheduled_ && !pending_events_.empty()) {
        deliver_events();
    }
    return got;
}

void SerialPort::on_writable() {
    flush_output();
}

void SerialPort::flush_output() {
    const std::size_t before = out_.size();
    while (!out_.empty()) {
        const ssize_t n = ::write(fd_, out_.data(), out_.size());
        if (n > 0) {
            out_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            break;  // the notifier says when there is room again
        }
        hang_up();
        return;
    }
    write_notifier_->setEnabled(!out_.empty());
    const auto threshold = static_cast<std::size_t>(sthreshold_);
    if (sthreshold_ > 0 && before >= threshold && out_.size() < threshold) {
        raise(comm_event::kEvSend);
    }
}

void SerialPort::read_counters() {
    if (fd_ < 0 || !counter_source_ || !last_counters_) {
        return;
    }
    const auto now = counter_source_(fd_);
    if (!now) {
        return;
    }
    for (const int code : counter_rises(*last_counters_, *now)) {
        raise(code);
    }
    last_counters_ = now;
}

void SerialPort::hang_up() {
    if (fd_ < 0) {
        return;
    }
    release_descriptor();  // the receive buffer stays as it is: its bytes can still be taken
    reading_paused_ = false;
    raise(comm_event::kEvDisconnect);
}

void SerialPort::raise(int code) {
    // One pending event per code: a counter that rises twice before the window gets round to
    // it is still one report.
    if (std::find(pending_events_.begin(), pending_events_.end(), code) != pending_events_.end()) {
        return;
    }
    pending_events_.push_back(code);
    if (!delivery_scheduled_ && !notifying_) {
        delivery_scheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { deliver_events(); }, Qt::QueuedConnection);
    }
}

void SerialPort::deliver_events() {
    delivery_scheduled_ = false;
    std::vector<int> events;
    events.swap(pending_events_);
    for (const int code : events) {
        comm_event_ = code;
        // A copy: the handler may run a nested event loop (a message box) or replace itself.
        if (const auto handler = OnComm) {
            handler();
        }
    }
}

}  // namespace sorvanta
