// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/comm_control.h"
#include "serial/line_counters.h"
#include "serial/line_mode.h"
#include "serial/line_termios.h"

class QSocketNotifier;

namespace sorvanta {

// The serial port component over POSIX termios. COM<n> opens the alias or device that
// port_device_path names, or the device CommDevice gives by its path, unless that leads to the
// kernel's console, which fails as busy (16) without being opened. Everything happens on the thread
// that owns the object (the window's): a notifier on the descriptor fills the receive buffer and
// raises OnComm during event processing, so no thread of its own is needed.
//
// Hang-up (adapter unplugged, pseudo-terminal's other side closed): the descriptor is closed
// once, PortOpen reads false and kEvDisconnect is raised once. Bytes already received stay
// readable through InBufferCount/Input until taken or discarded, so no record that reached the
// buffer is lost; closing the port (PortOpen(false)) discards them.
class SerialPort : public QObject, public CommControl {
    Q_OBJECT

  public:
    static constexpr std::size_t kInBufferSize = 8192;  // bytes
    static constexpr std::size_t kOutBufferSize = 512;  // bytes
    // How often the line counters are read while the port is open and quiet.
    static constexpr std::chrono::milliseconds kCounterPollInterval{200};
    // How often a busy line is read from the event loop. A line whose readable notifications
    // come less than this apart is busy: it is read again this much later, and its notifier
    // wakes the program again only once the line has gone quiet. What arrives meanwhile waits
    // in the kernel; the loop may take it at any time through InBufferCount.
    static constexpr std::chrono::milliseconds kBusyReadInterval{1};

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // While open, only the port already open is accepted (16 otherwise). CommPort selects the
    // device its number leads to, CommDevice a device by its path; both open as one another,
    // exclusive and checked to be a terminal.
    int CommPort(std::int16_t port) override;
    [[nodiscard]] std::int16_t CommPort() const override { return comm_port_; }
    int CommDevice(std::string_view path) override;
    [[nodiscard]] std::string DevicePath() const override;
    // Checked at once (22 for a text that is no setting); applied at once while open.
    int LineSettings(std::string_view text) override;
    // Applied at the next opening, or at once while open.
    int Handshaking(FlowControl flow) override;
    int InputLen(int count) override;  // 0: Input hands out everything waiting
    int DTREnable(bool on) override;
    int RTSEnable(bool on) override;
    int RThreshold(int count) override;  // > 0: kEvReceive when that many bytes wait
    int SThreshold(int count) override;  // > 0: kEvSend when fewer than that remain to send

    int PortOpen(bool open) override;
    [[nodiscard]] bool PortOpen() const override { return fd_ >= 0; }

    [[nodiscard]] int InBufferCount() override;
    int InBufferCount(int count) override;
    [[nodiscard]] std::string Input() override;
    // Text that does not fit in the send buffer raises kTxFull and is not sent at all.
    int Output(std::string_view text) override;

    [[nodiscard]] int CommEvent() const override { return comm_event_; }

    // Where line-error counters come from; the kernel's by default. A pseudo-terminal has
    // none, so tests inject readings here. Read at opening (the baseline), then, for a line
    // that has them, on every readable notification and every kCounterPollInterval while open.
    void set_line_counter_source(LineCounterSource source);

    // The device tree COM numbers without an alias lead into, and whose console is never
    // opened: "/" for this machine. Tests give a tree of their own.
    void set_device_root(std::string root) { device_root_ = std::move(root); }

    // The settings applied at the next opening (or now, while open).
    [[nodiscard]] const LineMode& line_mode() const { return mode_; }
    [[nodiscard]] FlowControl handshaking() const { return flow_; }

  private:
    int open_port();
    void close_port();
    void release_descriptor();
    int enable_modem_line(int line, bool on, bool& setting);
    int set_modem_line(int line, bool raised);
    void resume_reading();

    // Reads what the kernel holds into the free part of the receive buffer; returns the bytes
    // that came.
    std::size_t fill_from_line();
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

    // Events are queued and delivered from the event loop, never from inside an operation
    // the caller is running: those raised by the readable notification at its end, others
    // from a later pass.
    void raise(int code);
    void deliver_events();

    int fd_ = -1;
    std::int16_t comm_port_ = 1;
    std::string device_;  // given by CommDevice; empty: the one comm_port_ leads to
    LineMode mode_;
    FlowControl flow_ = FlowControl::kNone;
    int input_len_ = 0;
    bool dtr_ = false;
    bool rts_ = false;
    int rthreshold_ = 0;
    int sthreshold_ = 0;
    line_termios::SavedLine saved_line_{};
    std::string device_root_ = "/";

    std::array<char, kInBufferSize> in_{};
    std::size_t in_head_ = 0;      // first waiting byte
    std::size_t in_count_ = 0;     // bytes waiting
    bool reading_paused_ = false;  // the receive buffer is full
    bool line_busy_ = false;       // read by busy_read_timer_, not by the notifier
    std::chrono::steady_clock::time_point last_readable_;  // the last readable notification
    std::string out_;

    // Children of this object; replaced at every opening.
    QSocketNotifier* read_notifier_ = nullptr;
    QSocketNotifier* write_notifier_ = nullptr;
    QTimer counter_timer_;
    QTimer busy_read_timer_;
    LineCounterSource counter_source_;
    std::optional<LineCounters> last_counters_;

    std::vector<int> pending_events_;
    bool delivery_scheduled_ = false;
    bool notifying_ = false;  // on_readable is running: it delivers what it raises
    int comm_event_ = 0;
};

}  // namespace sorvanta
