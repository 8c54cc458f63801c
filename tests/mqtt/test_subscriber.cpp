// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mqtt/test_subscriber.h"

#include <mosquitto.h>
#include <unistd.h>

#include <QTest>

#include <atomic>
#include <stdexcept>

#include "tests/mqtt/test_broker.h"

namespace sorvanta::test {

namespace {

// Collects messages from a broker on the loopback address while the test thread polls for them.
// The constructor connects and starts libmosquitto's network thread, whose callbacks subscribe
// once the connection is accepted and then record the subscription and the messages. Both threads
// reach those two results under mutex_. The wait methods poll them until the condition holds or
// the time runs out.
std::string next_client_id() {
    static std::atomic<int> count{0};
    // The process id keeps test processes running side by side apart, the counter the subscribers
    // within one. A broker drops the older client when another connects with the same id.
    return "test-reader-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

}  // namespace

TestSubscriber::TestSubscriber(std::uint16_t port, const std::string& topic) : topic_(topic) {
    mosquitto_lib_init();
    // The false asks for a kept session, which the broker finds again by client id, so an id is
    // required. The this pointer comes back as data in the callbacks.
    mosq_ = mosquitto_new(next_client_id().c_str(), false, this);
    if (mosq_ == nullptr) {
        throw std::runtime_error("mosquitto_new failed");
    }
    mosquitto_username_pw_set(mosq_, TestBroker::kReaderUser, TestBroker::kReaderPassword);
    // Set before the network thread starts, so the answer to the connection cannot arrive without
    // a handler.
    mosquitto_connect_callback_set(mosq_, on_connect);
    mosquitto_subscribe_callback_set(mosq_, on_subscribe);
    mosquitto_message_callback_set(mosq_, on_message);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_int_option(mosq_, MOSQ_OPT_RECEIVE_MAXIMUM, 1000);
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        throw std::runtime_error("the subscriber could not connect");
    }
}

TestSubscriber::~TestSubscriber() {
    mosquitto_disconnect(mosq_);
    // Waited for, not cancelled: a thread cancelled inside the library leaves its locks held.
    mosquitto_loop_stop(mosq_, false);
    // Comes after the thread has ended, because its callbacks use both the handle and this object.
    mosquitto_destroy(mosq_);
}

// Runs after a reconnection too, so the subscription is renewed then.
void TestSubscriber::on_connect(mosquitto* mosq, void* data, int result) {
    auto* self = static_cast<TestSubscriber*>(data);
    if (result == 0) {
        mosquitto_subscribe(mosq, nullptr, self->topic_.c_str(), 1);
    }
}

void TestSubscriber::on_subscribe(mosquitto* /*mosq*/, void* data, int /*id*/, int /*count*/,
                                  const int* /*granted*/) {
    auto* self = static_cast<TestSubscriber*>(data);
    const std::lock_guard lock(self->mutex_);
    self->subscribed_ = true;
}

void TestSubscriber::on_message(mosquitto* /*mosq*/, void* data, const mosquitto_message* message) {
    auto* self = static_cast<TestSubscriber*>(data);
    // The library frees the message once the callback returns, and the payload has no terminating
    // NUL, so it is copied by its length.
    Received received{message->topic, std::string(static_cast<const char*>(message->payload),
                                                  static_cast<std::size_t>(message->payloadlen))};
    const std::lock_guard lock(self->mutex_);
    self->messages_.push_back(std::move(received));
}

bool TestSubscriber::wait_subscribed() {
    return QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(mutex_);
            return subscribed_;
        },
        20000);
}

// The lock is taken inside count(), so a caller must not hold mutex_.
bool TestSubscriber::wait_for(std::size_t count, int milliseconds) {
    return QTest::qWaitFor([&] { return this->count() >= count; }, milliseconds);
}

std::size_t TestSubscriber::count() const {
    const std::lock_guard lock(mutex_);
    return messages_.size();
}

std::vector<Received> TestSubscriber::messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
}

}  // namespace sorvanta::test
