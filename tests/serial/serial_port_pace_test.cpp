// SPDX-License-Identifier: GPL-3.0-or-later
// What receiving costs: no read of the line that is known to find nothing, and a busy line read
// on a timer that runs on by itself instead of being started again for every read. Time is a
// ticker moved by hand; the line is a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/serial/port_fixture.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

using namespace std::chrono_literals;

// A ticker moved by hand whose timers count how often they are started.
class CountingTicker final : public Ticker {
  public:
    [[nodiscard]] std::unique_ptr<Timer> make_timer(std::function<void()> on_tick) override {
        return std::make_unique<Counted>(ticker.make_timer(std::move(on_tick)), starts);
    }
    [[nodiscard]] std::chrono::steady_clock::time_point now() const override {
        return ticker.now();
    }

    ManualTicker ticker;
    int starts = 0;  // of all its timers

  private:
    class Counted final : public Timer {
      public:
        Counted(std::unique_ptr<Timer> timer, int& starts)
            : timer_(std::move(timer)), starts_(starts) {}
        void start(std::chrono::milliseconds interval) override {
            ++starts_;
            timer_->start(interval);
        }
        void stop() override { timer_->stop(); }
        [[nodiscard]] bool active() const override { return timer_->active(); }

      private:
        std::unique_ptr<Timer> timer_;
        int& starts_;
    };
};

class ReceivePace : public PortFixture {
  protected:
    // Until the notifier has read what the instrument sent.
    void notified(std::size_t bytes) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return port_.waiting() >= bytes; }, kPatienceMs));
    }
    // Long enough for bytes written to the instrument to reach the port's side.
    static void let_them_through() { std::this_thread::sleep_for(50ms); }

    CountingTicker counting;
    SerialPort port_{counting, clock.clock()};
};

// After a read that took less than it had room for, asking what waits reads nothing until the
// notifier tells of more or a tick has passed, though bytes have come meanwhile.
TEST_F(ReceivePace, NoReadAfterOneThatFoundTheKernelEmpty) {
    port_.set_device_root(no_devices.path());
    ASSERT_EQ(port_.open(com1_config()).number, 0);
    ASSERT_TRUE(instrument.write_all("abc"));
    notified(3);
    EXPECT_EQ(port_.read(0).bytes, "abc");
    ASSERT_TRUE(instrument.write_all("d"));
    let_them_through();
    EXPECT_EQ(port_.waiting(), 0U);
    EXPECT_EQ(port_.read(0).bytes, "");
    counting.ticker.advance(SerialPort::kBusyReadInterval);
    EXPECT_EQ(port_.waiting(), 1U);
}

// Chunks less than a tick apart make the line busy: its timer is started once and reads it each
// tick while bytes keep coming, then the line goes quiet and the notifier takes over again.
TEST_F(ReceivePace, BusyLineTimerIsStartedOnceForTheWholeSpell) {
    port_.set_device_root(no_devices.path());
    ASSERT_EQ(port_.open(com1_config()).number, 0);
    const int starts_at_open = counting.starts;
    // The first is read as soon as it is asked for; the next two are told by the notifier
    // with no time passed between them: busy.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(instrument.write_all("L" + std::to_string(i) + "\r\n"));
        notified(4);
        (void)port_.read(0);
    }
    EXPECT_EQ(counting.starts, starts_at_open + 1);
    for (int i = 3; i < 13; ++i) {
        ASSERT_TRUE(instrument.write_all("L" + std::to_string(i) + "\r\n"));
        let_them_through();
        counting.ticker.advance(SerialPort::kBusyReadInterval);
        EXPECT_EQ(port_.read(0).bytes, "L" + std::to_string(i) + "\r\n");
    }
    EXPECT_EQ(counting.starts, starts_at_open + 1);
    counting.ticker.advance(SerialPort::kBusyReadInterval);  // quiet
    EXPECT_TRUE(counting.ticker.running().empty());
    ASSERT_TRUE(instrument.write_all("again"));
    notified(5);
    EXPECT_EQ(port_.read(0).bytes, "again");
}

}  // namespace
}  // namespace sorvanta::test
