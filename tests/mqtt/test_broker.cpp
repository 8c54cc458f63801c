// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mqtt/test_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/support/spawned_program.h"

namespace sorvanta::test {

namespace {

// Runs Mosquitto as a child process for tests, with its password file, configuration and
// certificates made beforehand in temporary directories. The constructor picks three ports and
// writes the configuration; start() then has launch() spawn the broker and wait until all three
// ports take connections. pid_ ties the methods together: above zero it is a child not yet waited
// for, and it goes back to -1 once the child has been reaped. The first start may change the
// ports, so read them after it.
constexpr const char* kBroker = "/usr/sbin/mosquitto";

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The paths listed first must match the names handed to the helpers below: authority("ca", ...)
// writes ca.key and ca.crt, and signed_by_ca() reads both. The authority therefore has to be made
// before the certificates it signs.
TestCertificates make_certificates(const std::string& dir) {
    TestCertificates made{dir + "/ca.crt",     dir + "/server.crt", dir + "/server.key",
                          dir + "/client.crt", dir + "/client.key", dir + "/other-ca.crt"};
    const std::string openssl = "/usr/bin/openssl";
    const auto must = [](int status, const char* what) {
        if (status != 0) {
            throw std::runtime_error(std::string("openssl failed: ") + what);
        }
    };
    const std::string log = dir + "/openssl.log";
    // Waits for each command, since the next one reads the files it wrote. A program that could
    // not be spawned or was ended by a signal gives -1, which must() turns into an exception just
    // like a failing exit status.
    const auto run = [&](const std::vector<std::string>& arguments) {
        const pid_t pid = spawn_program(openssl, arguments, log);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const auto authority = [&](const std::string& name, const std::string& subject) {
        must(run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-keyout", dir + "/" + name + ".key", "-out", dir + "/" + name + ".crt",
                  "-days", "3", "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE",
                  "-addext", "keyUsage=keyCertSign,cRLSign"}),
             "authority");
    };
    // Works in two steps: a new key with a request for the subject, then a certificate signed with
    // the authority's key. The extensions go through a file of their own, which the signing step
    // reads.
    const auto signed_by_ca = [&](const std::string& name, const std::string& subject,
                                  const std::string& extensions) {
        must(run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", dir + "/" + name + ".key", "-out", dir + "/" + name + ".csr", "-subj",
                  subject}),
             "request");
        write_text(dir + "/" + name + ".ext", extensions);
        must(run({"x509", "-req", "-in", dir + "/" + name + ".csr", "-CA", made.ca, "-CAkey",
                  dir + "/ca.key", "-CAcreateserial", "-out", dir + "/" + name + ".crt", "-days",
                  "3", "-extfile", dir + "/" + name + ".ext"}),
             "certificate");
    };
    authority("ca", "/CN=Sorvanta Test CA");
    authority("other-ca", "/CN=Another Test CA");
    // Carries both the address and the host name, so a client that checks the name can connect by
    // either.
    signed_by_ca("server", "/CN=localhost",
                 "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
    signed_by_ca("client", "/CN=logger", "extendedKeyUsage=clientAuth\n");
    return made;
}

}  // namespace

const TestCertificates& test_certificates() {
    // Declared before the certificates, so the directory exists when they are made and is
    // destroyed after them. Both are made at the first call and shared by the whole test program.
    static TempDir dir;
    static const TestCertificates made = make_certificates(dir.path());
    return made;
}

std::uint16_t free_broker_port() {
    // Below the kernel's range for outgoing connections, so no client's own end takes it, and
    // at random, so that test programs running side by side seldom pick the same one.
    static std::mt19937 pick(static_cast<unsigned>(::getpid()) ^
                             static_cast<unsigned>(std::random_device{}()));
    std::uniform_int_distribution<int> ports(20000, 32000);
    for (int tries = 0; tries < 1000; ++tries) {
        const auto port = static_cast<std::uint16_t>(ports(pick));
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // Binding is enough to tell whether the port is free. The socket is closed again at once,
        // so nothing reserves the port until the broker listens on it; start() deals with a port
        // lost in between.
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free) {
            return port;
        }
    }
    throw std::runtime_error("no free loopback port");
}

bool takes_connections(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return taken;
}

int run_program(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = spawn_program(program, arguments, "/dev/null");
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // Exit statuses are never negative, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TestBroker::TestBroker()
    : port_(free_broker_port()),
      tls_port_(free_broker_port()),
      certificate_port_(free_broker_port()) {
    const std::string passwords = dir_.file("passwords");
    // mosquitto_passwd is called without its option to create a file, so an empty one must be
    // there first. Each call then adds one user to it.
    write_text(passwords, "");
    if (run_program("/usr/bin/mosquitto_passwd",
                    {"-b", passwords, kPublisherUser, kPublisherPassword}) != 0 ||
        run_program("/usr/bin/mosquitto_passwd", {"-b", passwords, kReaderUser, kReaderPassword}) !=
            0) {
        throw std::runtime_error("mosquitto_passwd failed");
    }
    write_config();
}

TestBroker::~TestBroker() {
    // Runs before the members are destroyed, so the broker has ended by the time its directory
    // goes. Nothing needs saving by then, so it is not asked to end in good order.
    kill();
}

void TestBroker::write_config() const {
    const TestCertificates& certificates = test_certificates();
    const passwd* user = ::getpwuid(::geteuid());
    std::string config;
    // Run as root, the broker would become the user "mosquitto", who may not read this
    // directory; it stays whoever runs the test.
    config += "user " + std::string(user != nullptr ? user->pw_name : "root") + "\n";
    // One set of access rules for all three listeners: the password file and the ban on anonymous
    // clients hold on the TLS ports too.
    config += "per_listener_settings false\n";
    config += "allow_anonymous false\n";
    config += "password_file " + dir_.file("passwords") + "\n";
    config += "persistence true\n";
    config += "persistence_location " + dir_.path() + "/\n";
    // No saving at intervals: sessions are written when the broker ends in good order. After
    // stop() a new start finds them, while kill() loses what came since the last save.
    config += "autosave_interval 0\n";
    // The subscriber is sent everything, however far behind it falls.
    config += "max_queued_messages 0\n";
    config += "max_queued_bytes 0\n";
    config += "max_inflight_messages 0\n";
    config += "log_dest file " + dir_.file("broker.log") + "\n";
    config += "log_type error\nlog_type warning\nlog_type notice\n";
    // Options for a listener belong to the "listener" line above them, so the order matters: this
    // first one stays plain, and "require_certificate" at the end applies to the third alone.
    config += "listener " + std::to_string(port_) + " 127.0.0.1\n";
    config += "listener " + std::to_string(tls_port_) + " 127.0.0.1\n";
    config += "cafile " + certificates.ca + "\n";
    config += "certfile " + certificates.server_certificate + "\n";
    config += "keyfile " + certificates.server_key + "\n";
    config += "listener " + std::to_string(certificate_port_) + " 127.0.0.1\n";
    config += "cafile " + certificates.ca + "\n";
    config += "certfile " + certificates.server_certificate + "\n";
    config += "keyfile " + certificates.server_key + "\n";
    config += "require_certificate true\n";
    write_text(dir_.file("mosquitto.conf"), config);
}

void TestBroker::start() {
    if (pid_ > 0) {
        return;
    }
    // A port another test program took meanwhile: at the first start new ports are taken; a
    // start again keeps its ports (its clients come back to them) and waits for them.
    for (int tries = 0;; ++tries) {
        if (launch()) {
            started_ = true;
            return;
        }
        // Counted from 0, so the broker is launched up to 21 times. A restart thus waits at least
        // two seconds in all for its old ports.
        if (tries == 20) {
            throw std::runtime_error("mosquitto would not start; see " + dir_.file("broker.out"));
        }
        if (started_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            // launch() does not tell which port was taken, so all three are replaced, and the
            // configuration is written again because the broker learns its ports from there.
            port_ = free_broker_port();
            tls_port_ = free_broker_port();
            certificate_port_ = free_broker_port();
            write_config();
        }
    }
}

bool TestBroker::launch() {
    pid_ = spawn_program(kBroker, {"-c", dir_.file("mosquitto.conf")}, dir_.file("broker.out"));
    if (pid_ < 0) {
        throw std::runtime_error("mosquitto would not start");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // All three listeners must answer before clients are let loose on any of them.
    while (!takes_connections(port_) || !takes_connections(tls_port_) ||
           !takes_connections(certificate_port_)) {
        int status = 0;
        // Looks without blocking whether the broker has already ended. This also reaps it, so pid_
        // must be cleared: the number may later belong to another process, which stop() or kill()
        // would then signal.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // pid_ is kept here, so the destructor still ends the broker that did not answer.
            throw std::runtime_error("mosquitto takes no connections");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Returns only once the process is gone, so its sessions are on disk and its ports given up before
// a following start(). A paused broker has to be resumed first, as it does not act on SIGTERM
// while it is stopped.
void TestBroker::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

void TestBroker::pause() {
    // pid_ stays as it is, so running() remains true while paused. The kernel can still complete
    // new connections for the stopped process, so a client may connect and then get no answer.
    if (pid_ > 0) {
        ::kill(pid_, SIGSTOP);
    }
}

void TestBroker::resume() {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
    }
}

void TestBroker::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // With the child reaped, start() can launch a new broker on the same ports and a second
        // kill() does nothing.
        pid_ = -1;
    }
}

}  // namespace sorvanta::test
