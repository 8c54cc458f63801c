// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "serial/line_kind.h"
#include "serial/line_termios.h"
#include "serial/port_error.h"
#include "serial/port_names.h"

namespace sorvanta {

namespace {

// What the line driver takes: any whole-number speed above 0 (termios2), 5 to 8 data bits, one
// or two stop bits.
bool takes(const PortConfig& config) {
    const LineFormat& format = config.format;
    return config.speed > 0 && format.data_bits >= 5 && format.data_bits <= 8 &&
           (format.stop_bits == 1 || format.stop_bits == 2);
}

PortError failure(int err) {
    return PortError{port_error::from_errno(err)};
}

// Why a line of this kind is not opened, if it is not.
PortError refusal(LineKind kind) {
    // On many PCs the first UART is the kernel's console: opening it would take the console's
    // line, and its output would be read as records. It is held by the system, so busy.
    if (kind == LineKind::kConsole) {
        return PortError{port_error::kBusy};
    }
    return may_open_as_line(kind) ? PortError{} : PortError{port_error::kNotASerialLine};
}

}  // namespace

SerialPort::SerialPort(Ticker& ticker, Clock clock, QObject* parent)
    : QObject(parent),
      ticker_(ticker),
      clock_(std::move(clock)),
      saved_line_(std::make_unique<line_termios::SavedLine>()),
      counter_timer_(ticker.make_timer([this] { read_counters(); })),
      busy_read_timer_(ticker.make_timer([this] { on_busy_read(); })),
      counter_source_(read_kernel_counters) {
    out_.reserve(kOutBufferSize);
}

SerialPort::~SerialPort() {
    if (fd_ >= 0) {
        release_descriptor();
    }
}

std::string SerialPort::device_of(const PortLocation& location) const {
    return device_path(location, device_root_);
}

PortError SerialPort::open(const PortConfig& config) {
    close();  // bytes left over from a hang-up or an earlier opening do not belong to this one
    config_ = config;
    where_ = device_of(config.where);
    // A line the driver would not set as asked is not opened at all: at the settings it had
    // before, it would make garbage records.
    if (!takes(config)) {
        return PortError{port_error::kInvalidSettings};
    }
    return open_line();
}

PortError SerialPort::open_line() {
    const std::string& path = where_;
    if (path.empty()) {
        return PortError{port_error::kNoSuchPort};
    }
    // Only a serial line or a pseudo-terminal's slave is opened: what else the path leads to is
    // told by its node and numbers first, and the opened descriptor is looked at again, in case
    // the name was given to another node meanwhile.
    if (const PortError refused = refusal(look_at_line(path, device_root_).kind)) {
        return refused;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return failure(errno);
    }
    const auto give_up = [fd](PortError why) {
        ::close(fd);
        return why;
    };
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        return give_up(failure(errno));
    }
    if (const PortError refused = refusal(look_at_line(opened, device_root_).kind)) {
        return give_up(refused);
    }
    // A device whose driver the system did not name: a line only if it is a terminal's.
    if (::isatty(fd) == 0) {
        return give_up(PortError{port_error::kNotASerialLine});
    }
    // The lock comes first: it is what stops a second opener that runs as root, and a loser
    // must not touch the exclusive flag of the line the winner holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return give_up(failure(errno));
    }
    // Stops other programs' opens with EBUSY while we hold the line.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        return give_up(failure(errno));
    }
    if (const int err = line_termios::save(fd, *saved_line_); err != 0) {
        (void)::ioctl(fd, TIOCNXCL);
        return give_up(failure(err));
    }
    fd_ = fd;
    int err = line_termios::apply(fd_, config_.speed, config_.format);
    if (err == 0) {
        err = set_modem_line(TIOCM_DTR, true);
    }
    if (err == 0) {
        err = set_modem_line(TIOCM_RTS, true);
    }
    if (err != 0) {
        release_descriptor();
        return failure(err);
    }

    empty_buffer();
    reading_paused_ = false;
    line_busy_ = false;
    drained_at_.reset();
    out_.clear();
    read_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(read_notifier_, &QSocketNotifier::activated, this, [this] { on_readable(); });
    write_notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    write_notifier_->setEnabled(false);
    connect(write_notifier_, &QSocketNotifier::activated, this, [this] { on_writable(); });

    start_counting();
    return {};
}

void SerialPort::start_counting() {
    last_counters_ = (fd_ >= 0 && counter_source_) ? counter_source_(fd_) : std::nullopt;
    // A line without counters (a pseudo-terminal) is not asked again, nor woken up for.
    if (last_counters_) {
        counter_timer_->start(kCounterPollInterval);
    } else {
        counter_timer_->stop();
    }
}

void SerialPort::close() {
    if (fd_ >= 0) {
        if (!out_.empty()) {
            // A last try; what does not go is lost.
            [[maybe_unused]] const ssize_t sent = ::write(fd_, out_.data(), out_.size());
        }
        release_descriptor();
    }
    empty_buffer();
    reading_paused_ = false;
}

void SerialPort::release_descriptor() {
    counter_timer_->stop();
    busy_read_timer_->stop();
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
    (void)line_termios::restore(fd_, *saved_line_);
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

PortError SerialPort::write(std::string_view bytes) {
    if (fd_ < 0) {
        return PortError{port_error::kIo};
    }
    if (bytes.size() > kOutBufferSize - out_.size()) {
        raise({.readable = false, .event = LineEvent::kTxFull});
        return PortError{port_error::kIo};
    }
    if (bytes.empty()) {
        return {};
    }
    out_.append(bytes);
    flush_output();
    return fd_ >= 0 ? PortError{} : PortError{port_error::kIo};
}

void SerialPort::set_line_counter_source(LineCounterSource source) {
    counter_source_ = std::move(source);
    start_counting();
}

}  // namespace sorvanta
