// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/device_servers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/support/loopback_server.h"
#include "tests/support/spawned_program.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {

namespace {

// Its exit status once it has ended within `patience`; nothing when it has not (it is killed).
std::optional<int> wait_for_end(pid_t pid, std::chrono::milliseconds patience) {
    // A steady clock keeps the deadline fixed even if the system time is set meanwhile.
    const auto until = std::chrono::steady_clock::now() + patience;
    int status = 0;
    // With WNOHANG, waitpid answers 0 while the child still runs and its pid once it has ended.
    // The status handed back is the raw wait status, so the caller must take it apart with
    // WIFEXITED and WEXITSTATUS.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

}  // namespace

bool listening_on_loopback(std::uint16_t port) {
    // "0100007F:0FA1 00000000:0000 0A": 127.0.0.1, the port in hexadecimal, state LISTEN.
    char local[32];
    // Port 4001 is 0FA1 in hexadecimal, giving "0100007F:0FA1"; the padding to four capital digits
    // has to match the table's text exactly.
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string address;
        std::string remote;
        std::string state;
        fields >> slot >> address >> remote >> state;
        // The state must be checked too: a connection accepted on the port has the same local
        // address as its listener.
        if (address == local && state == "0A") {
            return true;
        }
    }
    return false;
}

// The child is ended here, before the members go, so it never outlives the pseudo-terminal and
// directory it works with.
DeviceServer::~DeviceServer() {
    kill();
}

// Waits for the killed child so that no zombie is left. Resetting pid_ makes a second call do
// nothing, as when the destructor follows an explicit kill(), and keeps a pid the system may reuse
// from being signalled.
void DeviceServer::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

std::string DeviceServer::output() {
    return read_file(dir_.file("output.txt"));
}

// The child's output goes to the file that output() reads. pid_ is overwritten, so a server
// started earlier must have been ended with kill() first.
bool DeviceServer::run(const std::string& program, const std::vector<std::string>& arguments) {
    pid_ = spawn_program(program, arguments, dir_.file("output.txt"));
    if (pid_ < 0) {
        error_ = program + " did not start: " + std::strerror(errno);
        return false;
    }
    return true;
}

// Looks along PATH first, then in the sbin directories, which an ordinary user's PATH often leaves
// out.
std::string Ser2net::program() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (!found.isEmpty()) {
        return found.toStdString();
    }
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
        .toStdString();
}

bool Ser2net::start() {
    // Zero means no port was chosen yet; a later start() keeps the number, so clients can
    // reconnect to the same address.
    if (port_ == 0) {
        port_ = free_loopback_port();
    }
    const std::string accepter = accepter_ == Accepter::kRfc2217 ? "telnet(rfc2217),tcp" : "tcp";
    const std::string config = dir_.file("ser2net.yaml");
    write_file(config,
               "%YAML 1.1\n---\n"
               "connection: &instrument\n"
               "  accepter: " +
                   accepter + ",127.0.0.1," + std::to_string(port_) +
                   "\n"
                   "  connector: serialdev," +
                   instrument_.slave_path() +
                   ",9600n81,local\n"
                   "  options:\n"
                   "    kickolduser: true\n");
    // In the foreground, with no lock files of its own left behind.
    if (!run(program(), {"-n", "-u", "-c", config})) {
        return false;
    }
    // The program is running before its socket is open, so success waits for the listener. On a
    // timeout the child stays until kill() or the destructor.
    if (!QTest::qWaitFor([this] { return listening_on_loopback(port_); }, kPatienceMs)) {
        error_ = "ser2net did not listen on port " + std::to_string(port_) + ": " + output();
        return false;
    }
    return true;
}

// Having the interpreter is not enough: a short run that only imports the module shows whether
// pyserial is there.
std::string PyserialServer::python() {
    const std::string interpreter = PyserialServer::interpreter();
    const pid_t probe = spawn_program(interpreter, {"-c", "import serial.rfc2217"}, "/dev/null");
    if (probe < 0) {
        return {};
    }
    const std::optional<int> status = wait_for_end(probe, std::chrono::seconds(20));
    // Three ways to fail: no end in time, an end by a signal, or a non-zero exit, as when the
    // import raises. The exit code means something only after WIFEXITED holds.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return {};
    }
    return interpreter;
}

// Unlike Ser2net, the port is not chosen here: the server announces it on its output, and port_ is
// set from that.
bool PyserialServer::start() {
    std::vector<std::string> arguments{SORVANTA_TESTKIT_DIR "/rfc2217_server.py",
                                       instrument_.slave_path()};
    arguments.insert(arguments.end(), options_.begin(), options_.end());
    if (!run(python(), arguments)) {
        return false;
    }
    const bool listening = QTest::qWaitFor(
        [this] {
            const std::string said = output();
            // The line must be complete before it is read, or "listening 40" could be taken for
            // port 40 when 4001 was on its way. The word and its space are 10 characters, so the
            // number starts at at + 10, and stoi stops at the newline.
            const std::size_t at = said.find("listening ");
            if (at == std::string::npos || said.find('\n', at) == std::string::npos) {
                return false;
            }
            port_ = static_cast<std::uint16_t>(std::stoi(said.substr(at + 10)));
            return true;
        },
        kPatienceMs);
    if (!listening) {
        error_ = "the RFC 2217 server did not listen: " + output();
        return false;
    }
    return true;
}

}  // namespace sorvanta::test
