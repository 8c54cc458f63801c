// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace sorvanta::test {

struct Received {
    std::string topic;
    std::string payload;
};

// A subscriber to a test broker on a thread of libmosquitto's own, at QoS 1 with a session
// the broker keeps while it is away (and across the broker's stop and start), so it receives
// everything the broker took. It connects again by itself.
class TestSubscriber {
  public:
    TestSubscriber(std::uint16_t port, const std::string& topic = "#");
    ~TestSubscriber();
    TestSubscriber(const TestSubscriber&) = delete;
    TestSubscriber& operator=(const TestSubscriber&) = delete;

    // Waits (running the test's event loop) until the subscription stands.
    [[nodiscard]] bool wait_subscribed();
    // Waits until at least `count` messages came.
    [[nodiscard]] bool wait_for(std::size_t count, int milliseconds);

    [[nodiscard]] std::size_t count() const;
    [[nodiscard]] std::vector<Received> messages() const;

  private:
    static void on_connect(mosquitto* mosq, void* data, int result);
    static void on_subscribe(mosquitto* mosq, void* data, int id, int count, const int* granted);
    static void on_message(mosquitto* mosq, void* data, const mosquitto_message* message);

    mosquitto* mosq_ = nullptr;
    std::string topic_;
    mutable std::mutex mutex_;
    std::vector<Received> messages_;
    bool subscribed_ = false;
};

}  // namespace sorvanta::test
