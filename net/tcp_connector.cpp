// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/tcp_connector.h"

#include <netdb.h>
#include <unistd.h>

#include <QFutureWatcher>
#include <QPromise>
#include <QRunnable>
#include <QSocketNotifier>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/handoff.h"

namespace sorvanta {

namespace {

// The resolver's threads. Never destroyed: a lookup held up by an unanswering name server must
// not hold up the end of the program, as waiting for the application's own pool at exit would.
QThreadPool& resolver_pool() {
    static QThreadPool* const kPool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *kPool;
}

// What the resolver's pool runs: a lookup, once it has been handed over (core/handoff.h).
// Made here, so that no code of the library's has written it; the pool deletes it.
class Resolving final : public QRunnable {
  public:
    Resolving(std::shared_ptr<QPromise<void>> promise,
              std::shared_ptr<HandedBack<Resolution>> resolved, Resolver resolver, std::string host,
              std::uint16_t port)
        : promise_(std::move(promise)),
          resolved_(std::move(resolved)),
          resolver_(std::move(resolver)),
          host_(std::move(host)),
          port_(port) {}

    void run() override {
        take_over();
        try {
            resolved_->put(resolver_(host_, port_));
        } catch (...) {
            resolved_->close();  // no result: the name is taken as not resolving
        }
        promise_->finish();
    }

  private:
    std::shared_ptr<QPromise<void>> promise_;
    std::shared_ptr<HandedBack<Resolution>> resolved_;
    Resolver resolver_;
    std::string host_;
    std::uint16_t port_;
};

}  // namespace

Resolution resolve_name(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // No AI_ADDRCONFIG: on a machine whose only addresses are loopback ones it would find
    // nothing for "localhost".
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    Resolution resolution;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        resolution.error = ENOENT;
        return resolution;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen <= sizeof(sockaddr_storage)) {
            Endpoint endpoint;
            std::memcpy(&endpoint.address, a->ai_addr, a->ai_addrlen);
            endpoint.length = a->ai_addrlen;
            resolution.endpoints.push_back(endpoint);
        }
    }
    freeaddrinfo(found);
    if (resolution.endpoints.empty()) {
        resolution.error = ENOENT;
    }
    return resolution;
}

TcpConnector::TcpConnector(Ticker& ticker, QObject* parent)
    : QObject(parent),
      limit_timer_(ticker.make_timer([this] { finish(-1, PortError{ETIMEDOUT}); })) {}

TcpConnector::~TcpConnector() {
    cancel();
}

void TcpConnector::start(const std::string& host, std::uint16_t port,
                         std::chrono::milliseconds limit, Done done) {
    cancel();
    done_ = std::move(done);
    last_error_ = 0;
    limit_timer_->start(limit);

    // The promise and the result are shared with the job; the watcher lives here and hears of
    // the end from this thread's event loop. A cancelled attempt's watcher is gone, so its
    // result is dropped. The job is handed over, and its result back, as core/handoff.h does.
    auto promise = std::make_shared<QPromise<void>>();
    auto resolved = std::make_shared<HandedBack<Resolution>>();
    resolving_ = new QFutureWatcher<void>(this);
    connect(resolving_, &QFutureWatcherBase::finished, this,
            [this, watcher = resolving_, resolved] {
                if (watcher == resolving_) {
                    resolving_ = nullptr;
                    watcher->deleteLater();
                    // A job that ended without a result (it threw) found nothing.
                    on_resolved(resolved->take().value_or(Resolution{ENOENT, {}}));
                }
            });
    resolving_->setFuture(promise->future());
    promise->start();
    auto* resolving = new Resolving(std::move(promise), std::move(resolved), resolver_, host, port);
    hand_over();  // the last done to it before the pool has it
    resolver_pool().start(resolving);
}

void TcpConnector::cancel() {
    limit_timer_->stop();
    if (resolving_ != nullptr) {
        resolving_->disconnect(this);
        // Possibly the watcher whose signal is running now.
        resolving_->deleteLater();
        resolving_ = nullptr;
    }
    drop_socket();
    endpoints_.clear();
    next_endpoint_ = 0;
    done_ = nullptr;
}

void TcpConnector::on_resolved(const Resolution& resolution) {
    if (resolution.error != 0) {
        finish(-1, PortError{resolution.error});
        return;
    }
    endpoints_ = resolution.endpoints;
    next_endpoint_ = 0;
    try_next_endpoint();
}

void TcpConnector::try_next_endpoint() {
    while (next_endpoint_ < endpoints_.size()) {
        const Endpoint& endpoint = endpoints_[next_endpoint_++];
        const int fd =
            ::socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            last_error_ = errno;
            continue;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) ==
            0) {
            finish(fd, {});
            return;
        }
        if (errno == EINPROGRESS) {
            socket_ = fd;
            connect_notifier_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(connect_notifier_, &QSocketNotifier::activated, this,
                    [this] { on_connect_ready(); });
            return;
        }
        last_error_ = errno;
        ::close(fd);
    }
    finish(-1, PortError{last_error_ != 0 ? last_error_ : ECONNREFUSED});
}

void TcpConnector::on_connect_ready() {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error == 0) {
        const int fd = std::exchange(socket_, -1);
        drop_socket();
        finish(fd, {});
        return;
    }
    last_error_ = error;
    drop_socket();
    try_next_endpoint();
}

void TcpConnector::drop_socket() {
    if (connect_notifier_ != nullptr) {
        // Possibly the notifier whose signal is running now: disabled at once, deleted later.
        connect_notifier_->setEnabled(false);
        connect_notifier_->deleteLater();
        connect_notifier_ = nullptr;
    }
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

void TcpConnector::finish(int socket, PortError error) {
    Done done = std::move(done_);
    cancel();
    if (done) {
        done(socket, error);
    } else if (socket >= 0) {
        ::close(socket);
    }
}

}  // namespace sorvanta
