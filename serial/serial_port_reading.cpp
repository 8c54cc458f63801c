// SPDX-License-Identifier: GPL-3.0-or-later
// The receiving side of the serial port: the receive buffer and the arrival times of what it
// holds, the reads from the event loop (a busy line read on a timer, a quiet one on its
// notifier), the line's counters and the events told to the listener.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "serial/line_termios.h"
#include "serial/port_error.h"
#include "serial/serial_port.h"

namespace sorvanta {
bool SerialPort::drained() const {
    return drained_at_ && ticker_.now() - *drained_at_ < kBusyReadInterval;
}

std::size_t SerialPort::waiting() {
    if (in_count_ == 0 && !drained()) {
        fill_from_line();
    }
    return in_count_;
}

void SerialPort::discard() {
    empty_buffer();
    drained_at_.reset();
    if (fd_ >= 0) {
        (void)::tcflush(fd_, TCIFLUSH);
    }
    resume_reading();
}

Received SerialPort::read(std::size_t most) {
    if (in_count_ == 0 && !drained()) {
        fill_from_line();
    }
    const std::size_t n = most == 0 ? in_count_ : std::min(in_count_, most);
    Received taken{std::string(in_.data() + in_head_, n), first_arrival_at_};
    take(n);
    if (reading_paused_ && in_count_ <= kInBufferSize / 2) {
        resume_reading();
    }
    return taken;
}

void SerialPort::take(std::size_t n) {
    in_head_ += n;
    in_count_ -= n;
    if (in_count_ == 0) {
        in_head_ = 0;
    }
    taken_ += n;
    if (taken_ >= first_arrival_end_) {
        drop_taken_arrivals();
    }
}

void SerialPort::drop_taken_arrivals() {
    while (arrival_count_ > 0 && arrivals_[first_arrival_].end <= taken_) {
        first_arrival_ = (first_arrival_ + 1) % kArrivalStamps;
        --arrival_count_;
    }
    refresh_first_arrival();
}

void SerialPort::refresh_first_arrival() {
    if (arrival_count_ == 0) {
        first_arrival_end_ = kNoArrival;
        first_arrival_at_ = {};
        return;
    }
    first_arrival_end_ = arrivals_[first_arrival_].end;
    first_arrival_at_ = arrivals_[first_arrival_].at;
}

void SerialPort::empty_buffer() {
    in_head_ = 0;
    in_count_ = 0;
    taken_ = received_;
    first_arrival_ = 0;
    arrival_count_ = 0;
    refresh_first_arrival();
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
    drained_at_.reset();
    while (in_count_ < kInBufferSize) {
        const std::size_t room = kInBufferSize - in_count_;
        const ssize_t n = ::read(fd_, in_.data() + in_count_, room);
        if (n > 0) {
            in_count_ += static_cast<std::size_t>(n);
            got += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < room) {
                drained_at_ = ticker_.now();  // the kernel had no more
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            drained_at_ = ticker_.now();
            break;
        }
        // With VMIN 1 a read returns 0 only on hang-up; EIO is what a pseudo-terminal's slave
        // answers once its master is gone. Any other failure leaves the line as unusable.
        hang_up();
        break;
    }
    stamp_arrival(got);
    if (fd_ >= 0 && in_count_ == kInBufferSize && !reading_paused_) {
        // Full: what else arrives waits in the kernel, and the notifier (which would report
        // readable without end) rests until a read has made room.
        reading_paused_ = true;
        update_read_notifier();
    }
    if (got > 0) {
        raise({.readable = true});
    }
    return got;
}

void SerialPort::stamp_arrival(std::size_t got) {
    if (got == 0) {
        return;
    }
    received_ += got;
    if (arrival_count_ == kArrivalStamps) {
        // The ring is full: the newest take joins the last one kept.
        arrivals_[(first_arrival_ + arrival_count_ - 1) % kArrivalStamps].end = received_;
    } else {
        arrivals_[(first_arrival_ + arrival_count_) % kArrivalStamps] = {received_, clock_()};
        ++arrival_count_;
    }
    refresh_first_arrival();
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
    drained_at_.reset();  // told: the kernel has something
    const std::size_t got = read_from_event_loop();
    // Chunks coming faster than a tick apart make the line busy: it is read again a tick from
    // now instead of at every chunk the kernel passes on, so a stream of short lines wakes the
    // program once a tick, not once a line. Slower lines wake it once each, as before, and so
    // does a line whose every read brings a lot.
    // A burst faster than the program takes it now and then brings a small read too, right
    // after a large one; it is no busy line, and a tick's sleep would only hold the sender up.
    const auto now = ticker_.now();
    const bool small = got < kStreamingRead;
    const bool busy = now - last_readable_ < kBusyReadInterval && small && last_read_small_;
    last_readable_ = now;
    last_read_small_ = small;
    if (fd_ >= 0 && busy) {
        line_busy_ = true;
        update_read_notifier();
        busy_read_timer_->start(kBusyReadInterval);
    }
}

void SerialPort::on_busy_read() {
    drained_at_.reset();  // a tick has passed
    const std::size_t got = read_from_event_loop();
    if (fd_ < 0) {
        return;
    }
    // The timer repeats by itself while the line stays busy. Quiet again, or streaming: the
    // notifier wakes the program for the next bytes at once.
    if (got == 0 || got >= kStreamingRead) {
        busy_read_timer_->stop();
        line_busy_ = false;
        update_read_notifier();
    }
}

std::size_t SerialPort::read_from_event_loop() {
    // Run by the event loop itself, so the notices this raises are delivered here, at its end,
    // instead of costing the loop another pass.
    notifying_ = true;
    const std::size_t got = fill_from_line();
    read_counters();
    notifying_ = false;
    if (!delivery_scheduled_ && pending_count_ > 0) {
        deliver_events();
    }
    return got;
}

void SerialPort::on_writable() {
    flush_output();
}

void SerialPort::flush_output() {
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
}

void SerialPort::read_counters() {
    if (fd_ < 0 || !counter_source_ || !last_counters_) {
        return;
    }
    const auto now = counter_source_(fd_);
    if (!now) {
        return;
    }
    for (const LineEvent event : counter_rises(*last_counters_, *now)) {
        raise({.readable = false, .event = event});
    }
    last_counters_ = now;
}

void SerialPort::hang_up() {
    if (fd_ < 0) {
        return;
    }
    release_descriptor();  // the receive buffer stays as it is: its bytes can still be taken
    reading_paused_ = false;
    raise({.readable = false, .event = LineEvent::kHangUp});
}

void SerialPort::raise(Notice notice) {
    // One pending notice of a kind: a counter that rises twice before the listener gets round
    // to it is still one report.
    const auto pending = pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_);
    if (std::find(pending_.begin(), pending, notice) != pending ||
        pending_count_ == pending_.size()) {
        return;
    }
    pending_[pending_count_++] = notice;
    if (!delivery_scheduled_ && !notifying_) {
        delivery_scheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { deliver_events(); }, Qt::QueuedConnection);
    }
}

void SerialPort::deliver_events() {
    delivery_scheduled_ = false;
    // A copy: the listener may run a nested event loop (a message box) that raises more.
    const auto notices = pending_;
    const std::size_t count = pending_count_;
    pending_count_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Looked up for each: the listener may stop listening or hand over to another.
        PortListener* const listener = listener_;
        if (listener == nullptr) {
            continue;
        }
        if (notices[i].readable) {
            listener->on_readable();
        } else {
            listener->on_line_event(notices[i].event);
        }
    }
}
}  // namespace sorvanta
