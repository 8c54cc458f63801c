// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// A certificate authority and the certificates made by it for the tests, once for each test
// program, with openssl: a server certificate for 127.0.0.1 and localhost, a client
// certificate, and a second authority that signed none of them.
struct TestCertificates {
    std::string ca;  // the authority's certificate
    std::string server_certificate;
    std::string server_key;
    std::string client_certificate;
    std::string client_key;
    std::string other_ca;
};
[[nodiscard]] const TestCertificates& test_certificates();

// Debian's Mosquitto on loopback ports of its own, with its own configuration in a temporary
// directory: no anonymous clients, a password file made with mosquitto_passwd, a TLS listener
// with the test authority's server certificate and another that also asks for a client
// certificate. Persistent sessions are saved when it is stopped, so a subscriber that stays
// subscribed gets what the broker took before it stopped. Stopped at the end.
class TestBroker {
  public:
    static constexpr const char* kPublisherUser = "logger";
    static constexpr const char* kPublisherPassword = "s3cret-pub";
    static constexpr const char* kReaderUser = "reader";
    static constexpr const char* kReaderPassword = "s3cret-read";

    TestBroker();
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Starts it and returns once it takes connections.
    void start();
    // SIGTERM, and waits for it to end (it saves its sessions first).
    void stop();
    // SIGKILL.
    void kill();
    // SIGSTOP and SIGCONT: a broker that takes nothing for a while, its connections open.
    void pause();
    void resume();
    [[nodiscard]] bool running() const { return pid_ > 0; }

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::uint16_t tls_port() const { return tls_port_; }
    [[nodiscard]] std::uint16_t client_certificate_port() const { return certificate_port_; }
    [[nodiscard]] const TempDir& dir() const { return dir_; }

  private:
    void write_config() const;
    // Starts the broker once; false when it ended at start (a port taken).
    [[nodiscard]] bool launch();

    TempDir dir_;
    std::uint16_t port_ = 0;
    std::uint16_t tls_port_ = 0;
    std::uint16_t certificate_port_ = 0;
    pid_t pid_ = -1;
    bool started_ = false;
};

// A loopback port that nothing listens on as it is returned.
[[nodiscard]] std::uint16_t free_broker_port();

// Whether something takes TCP connections on 127.0.0.1:port.
[[nodiscard]] bool takes_connections(std::uint16_t port);

// Runs a program and waits for it; its exit status, or -1.
int run_program(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace sorvanta::test
