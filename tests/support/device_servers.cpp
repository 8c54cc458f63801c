// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/device_servers.h"

#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/loopback_server.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {

namespace {

QStringList arguments_of(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& a : arguments) {
        list << QString::fromStdString(a);
    }
    return list;
}

}  // namespace

bool listening_on_loopback(std::uint16_t port) {
    // "0100007F:0FA1 00000000:0000 0A": 127.0.0.1, the port in hexadecimal, state LISTEN.
    char local[32];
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
        if (address == local && state == "0A") {
            return true;
        }
    }
    return false;
}

DeviceServer::~DeviceServer() {
    kill();
}

void DeviceServer::kill() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::string DeviceServer::output() {
    output_ += process_.readAllStandardOutput().toStdString();
    return output_;
}

bool DeviceServer::run(const std::string& program, const std::vector<std::string>& arguments) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QString::fromStdString(program), arguments_of(arguments));
    if (!process_.waitForStarted(5000)) {
        error_ = program + " did not start: " + process_.errorString().toStdString();
        return false;
    }
    return true;
}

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
    if (!QTest::qWaitFor([this] { return listening_on_loopback(port_); }, kPatienceMs)) {
        error_ = "ser2net did not listen on port " + std::to_string(port_) + ": " + output();
        return false;
    }
    return true;
}

std::string PyserialServer::python() {
    const std::string interpreter = PyserialServer::interpreter();
    QProcess probe;
    probe.start(QString::fromStdString(interpreter),
                {QStringLiteral("-c"), QStringLiteral("import serial.rfc2217")});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        return {};
    }
    return interpreter;
}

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
