// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "core/port.h"
#include "core/ticker.h"

namespace sorvanta {

// The kinds of line a session opens, by the location an opening names: a serial line for a COM
// number or a device path, a device server's line for a network address.
enum class PortKind { kSerial, kNetwork };
[[nodiscard]] PortKind port_kind(const PortLocation& where);

// A port of the kind, a child of `owner` called "port", its timers from `ticker` and its bytes
// stamped from `clock`; the ticker must outlive it.
[[nodiscard]] std::unique_ptr<Port> make_port(PortKind kind, Ticker& ticker, Clock clock,
                                              QObject* owner);

// The session's one port: whatever kind of line each opening's location needs, made anew by
// make_port when an opening names another kind than the last. The session, its loop and its
// watch hold this port throughout; nothing above it knows which line it reaches.
class SessionPort final : public Port {
  public:
    // The first line is of the kind `first` needs.
    SessionPort(Ticker& ticker, Clock clock, QObject* owner, const PortLocation& first);
    SessionPort(const SessionPort&) = delete;
    SessionPort& operator=(const SessionPort&) = delete;

    PortError open(const PortConfig& config) override;
    void close() override { line_->close(); }
    [[nodiscard]] bool is_open() const override { return line_->is_open(); }
    [[nodiscard]] std::size_t waiting() override { return line_->waiting(); }
    [[nodiscard]] Received read(std::size_t most) override { return line_->read(most); }
    void discard() override { line_->discard(); }
    PortError write(std::string_view bytes) override { return line_->write(bytes); }
    [[nodiscard]] std::string where() const override { return line_->where(); }
    void set_listener(PortListener* listener) override;

    // The config of the last opening, whether or not it opened the line.
    [[nodiscard]] const PortConfig& config() const { return config_; }
    // Where a location leads now: the device to watch for while it is away; nothing for a device
    // server, which has none.
    [[nodiscard]] std::string device_of(const PortLocation& location) const;
    // For a line reached after open() returned: why its last opening failed, or why it was
    // lost; 0 otherwise.
    [[nodiscard]] PortError failure() const;
    // Whether the last opening got its line up: a hang-up then is a line lost; one before it,
    // an opening that failed. A serial line is up whenever it is told to hang up.
    [[nodiscard]] bool reached() const;

  private:
    Ticker& ticker_;
    Clock clock_;
    QObject* owner_;
    PortKind kind_;
    std::unique_ptr<Port> line_;
    PortListener* listener_ = nullptr;
    PortConfig config_;
};

}  // namespace sorvanta
