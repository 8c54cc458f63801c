// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/port.h"
#include "pty/pty_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// Whether something listens on 127.0.0.1 at the port, as the system's table of sockets says.
[[nodiscard]] bool listening_on_loopback(std::uint16_t port);

// A device server on loopback, started by the test with its own configuration over a
// pseudo-terminal the test holds as the instrument, and stopped again when it goes. Started by
// posix_spawn, not QProcess: a QProcess's child leaves ThreadSanitizer blind to the threads'
// order in the test from then on (the tsan preset), and the network port's name resolution runs
// on a thread.
class DeviceServer {
  public:
    DeviceServer() = default;
    virtual ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // False, with the reason in error(), if it did not come up.
    [[nodiscard]] virtual bool start() = 0;
    // Ends it at once, as a crash or a pulled plug would.
    void kill();

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] PtyInstrument& instrument() { return instrument_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    // What it has said on its output so far.
    [[nodiscard]] std::string output();

  protected:
    bool run(const std::string& program, const std::vector<std::string>& arguments);

    PtyInstrument instrument_;
    TempDir dir_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string error_;
};

// ser2net, with a connection of its own: telnet(rfc2217) or plain tcp in front of the
// pseudo-terminal. Started again after kill(), it listens at the port it had, as a device server
// that was restarted does.
class Ser2net final : public DeviceServer {
  public:
    enum class Accepter { kRfc2217, kTcp };

    // The installed program; empty when there is none.
    [[nodiscard]] static std::string program();

    explicit Ser2net(Accepter accepter) : accepter_(accepter) {}
    [[nodiscard]] bool start() override;

  private:
    Accepter accepter_;
};

// The RFC 2217 server of tests/net/rfc2217_server.py, on pyserial's PortManager.
class PyserialServer final : public DeviceServer {
  public:
    // The interpreter that has pyserial; empty when there is none.
    [[nodiscard]] static std::string python();
    // The interpreter asked for it: Debian's own.
    [[nodiscard]] static std::string interpreter() { return SORVANTA_PYSERIAL_PYTHON; }

    explicit PyserialServer(std::vector<std::string> options = {}) : options_(std::move(options)) {}
    [[nodiscard]] bool start() override;

  private:
    std::vector<std::string> options_;
};

}  // namespace sorvanta::test
