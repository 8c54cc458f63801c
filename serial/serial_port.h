// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "core/port.h"
#include "core/ticker.h"
#include "serial/line_counters.h"

class QSocketNotifier;

namespace sorvanta {

namespace line_termios {
struct SavedLine;
}

// A serial line over POSIX termios. A COM number opens the alias or device that
// port_device_path names, a device path the device it names, unless that leads to the kernel's
// console, which fails as busy (16) without being opened; a network address is no serial line
// (2). Everything happens on the thread that owns the object (the window's): a notifier on the
// descriptor fills the receive buffer and tells the listener during event processing, so no
// thread of its own is needed.
//
// Hang-up (adapter unplugged, pseudo-terminal's other side closed): the descriptor is closed
// once, is_open reads false and kHangUp is told once. Bytes already received stay readable
// through waiting/read until taken or discarded, so no record that reached the buffer is lost;
// closing the port discards them.
class SerialPort final : public QObject, public Port {
    Q_OBJECT

  public:
    static constexpr std::size_t kInBufferSize = 8192;  // bytes
    static constexpr std::size_t kOutBufferSize = 512;  // bytes
    // How often the line counters are read while the port is open and quiet.
    static constexpr std::chrono::milliseconds kCounterPollInterval{200};
    // How often a busy line is read from the event loop. A line whose readable notifications
    // come less than this apart is busy: it is read again this much later, and its notifier
    // wakes the program again only once the line has gone quiet. What arrives meanwhile waits
    // in the kernel; the loop may take it at any time through waiting().
    static constexpr std::chrono::milliseconds kBusyReadInterval{1};
    // A read that brings this many bytes or more: the line streams faster than a wake-up costs
    // for what it brings, so it is read at each readable notification, never on the timer.
    static constexpr std::size_t kStreamingRead = kInBufferSize / 8;
    // Takes from the line whose bytes wait, each with the time it came: past this many, the
    // newest ones share the time of the last one kept.
    static constexpr std::size_t kArrivalStamps = 64;

    // The ticker makes the port's timers and tells its monotonic time; the clock stamps the
    // bytes as they arrive. Both must outlive the port.
    SerialPort(Ticker& ticker, Clock clock, QObject* parent = nullptr);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The line is opened exclusive and must be a terminal, then set to the config's speed and
    // format (raw), with DTR and RTS raised. A speed of 0, data bits other than 5 to 8 or stop
    // bits other than 1 or 2 fail with 22 before anything is opened.
    PortError open(const PortConfig& config) override;
    void close() override;
    [[nodiscard]] bool is_open() const override { return fd_ >= 0; }

    // Only an empty receive buffer costs a system call, and not within a tick of a read from
    // the line that found the kernel holding less than it had room for: the notifier or the busy
    // line's timer says when more has come. The loop asks once per byte.
    [[nodiscard]] std::size_t waiting() override;
    [[nodiscard]] Received read(std::size_t most) override;
    void discard() override;
    // Bytes that do not fit in the send buffer raise kTxFull and are not sent at all (5); a
    // closed port takes nothing (5).
    PortError write(std::string_view bytes) override;

    // The device the last open tried: where its location led then.
    [[nodiscard]] std::string where() const override { return where_; }
    void set_listener(PortListener* listener) override { listener_ = listener; }

    // Where a location leads for this port now (under its device root): what open() would try.
    [[nodiscard]] std::string device_of(const PortLocation& location) const;
    // The config of the last open, whether or not it opened the line.
    [[nodiscard]] const PortConfig& config() const { return config_; }

    // Where line-error counters come from; the kernel's by default. A pseudo-terminal has
    // none, so tests inject readings here. Read at opening (the baseline), then, for a line
    // that has them, on every readable notification and every kCounterPollInterval while open.
    void set_line_counter_source(LineCounterSource source);

    // The device tree COM numbers without an alias lead into, and whose console is never
    // opened: "/" for this machine. Tests give a tree of their own.
    void set_device_root(std::string root) { device_root_ = std::move(root); }

  private:
    PortError open_line();
    void release_descriptor();
    int set_modem_line(int line, bool raised);
    void resume_reading();
    // Forgets what waits in the receive buffer, and the times it came.
    void empty_buffer();
    // Hands the first n waiting bytes out of the receive buffer.
    void take(std::size_t n);
    // Forgets the times of takes whose bytes have all been read.
    void drop_taken_arrivals();
    // The oldest take whose bytes wait becomes the one read() stamps with.
    void refresh_first_arrival();

    // Reads what the kernel holds into the free part of the receive buffer; returns the bytes
    // that came.
    std::size_t fill_from_line();
    void stamp_arrival(std::size_t got);
    void on_readable();
    void on_busy_read();
    std::size_t read_from_event_loop();
    void update_read_notifier();
    void on_writable();
    void flush_output();
    // Takes the line's counters as the baseline and reads them from then on, if it has any.
    void start_counting();
    void read_counters();
    void hang_up();

    // What the listener is told: bytes waiting, or a line event.
    struct Notice {
        bool readable = false;
        LineEvent event = LineEvent::kHangUp;  // when not readable
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    // Notices are queued and delivered from the event loop, never from inside an operation
    // the caller is running: those raised by the readable notification at its end, others
    // from a later pass.
    void raise(Notice notice);
    void deliver_events();

    Ticker& ticker_;
    Clock clock_;
    int fd_ = -1;
    PortConfig config_;
    std::string where_;
    // The line's kernel settings as the opening found them, given back at closing.
    std::unique_ptr<line_termios::SavedLine> saved_line_;
    std::string device_root_ = "/";

    std::array<char, kInBufferSize> in_{};
    std::size_t in_head_ = 0;      // first waiting byte
    std::size_t in_count_ = 0;     // bytes waiting
    bool reading_paused_ = false;  // the receive buffer is full
    bool line_busy_ = false;       // read by busy_read_timer_, not by the notifier
    // When the last read from the line took less than it had room for (the kernel held no
    // more), until the notifier or the busy line's timer tells of more.
    std::optional<std::chrono::steady_clock::time_point> drained_at_;
    // Whether a read now is known to find nothing.
    [[nodiscard]] bool drained() const;
    std::chrono::steady_clock::time_point last_readable_;  // the last readable notification
    bool last_read_small_ = true;  // the read at that notification brought less than streaming
    std::string out_;

    // When the waiting bytes came: for each take from the line, the count of bytes received up
    // to its end and the time it came, oldest first, in a ring.
    struct Arrival {
        std::uint64_t end = 0;
        LocalTime at;
    };
    std::array<Arrival, kArrivalStamps> arrivals_{};
    std::size_t first_arrival_ = 0;
    std::size_t arrival_count_ = 0;
    std::uint64_t received_ = 0;  // bytes put in the receive buffer since the port was made
    std::uint64_t taken_ = 0;     // of those, bytes read or discarded since
    // The oldest kept take's end and time, where every read looks: one comparison a read.
    std::uint64_t first_arrival_end_ = kNoArrival;
    LocalTime first_arrival_at_;
    static constexpr std::uint64_t kNoArrival = ~std::uint64_t{0};

    // Children of this object; replaced at every opening.
    QSocketNotifier* read_notifier_ = nullptr;
    QSocketNotifier* write_notifier_ = nullptr;
    std::unique_ptr<Timer> counter_timer_;
    std::unique_ptr<Timer> busy_read_timer_;
    LineCounterSource counter_source_;
    std::optional<LineCounters> last_counters_;

    PortListener* listener_ = nullptr;
    // One pending notice of a kind at most, so they fit here: readable and each line event.
    std::array<Notice, 16> pending_{};
    std::size_t pending_count_ = 0;
    bool delivery_scheduled_ = false;
    bool notifying_ = false;  // on_readable is running: it delivers what it raises
};

}  // namespace sorvanta
