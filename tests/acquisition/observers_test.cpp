// SPDX-License-Identifier: GPL-3.0-or-later
// One way to observe: listeners told in the order they subscribed, and a subscription that ends
// the listening when it goes, even in the middle of a telling.
#include "core/observers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sorvanta {
namespace {

class Listener {
  public:
    virtual ~Listener() = default;
    virtual void on_event(int value) = 0;
};

using Source = Observers<Listener>;

// Notes each event it is told in a shared log, and may act while it is told.
class Noting final : public Listener {
  public:
    Noting(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    void on_event(int value) override {
        log_.push_back(name_ + std::to_string(value));
        if (act) {
            act(value);
        }
    }

    std::function<void(int value)> act;

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

TEST(Observers, ListenersAreToldInTheOrderTheySubscribed) {
    Source source;
    Log log;
    Noting a("a", log);
    Noting b("b", log);
    const Source::Subscription first = source.subscribe(a);
    const Source::Subscription second = source.subscribe(b);
    source.tell(&Listener::on_event, 1);
    source.tell([](Listener& listener) { listener.on_event(2); });
    EXPECT_EQ(log, (Log{"a1", "b1", "a2", "b2"}));
    EXPECT_EQ(source.count(), 2u);
}

TEST(Observers, ASubscriptionThatGoesEndsTheListening) {
    Source source;
    Log log;
    Noting a("a", log);
    {
        const Source::Subscription listening = source.subscribe(a);
        EXPECT_TRUE(listening.active());
        source.tell(&Listener::on_event, 1);
    }
    EXPECT_TRUE(source.empty());
    source.tell(&Listener::on_event, 2);
    // Moved, it listens on; reset, it does not.
    Source::Subscription moved;
    {
        Source::Subscription listening = source.subscribe(a);
        moved = std::move(listening);
        EXPECT_FALSE(listening.active());  // NOLINT(bugprone-use-after-move)
    }
    source.tell(&Listener::on_event, 3);
    moved.reset();
    EXPECT_FALSE(moved.active());
    source.tell(&Listener::on_event, 4);
    EXPECT_EQ(log, (Log{"a1", "a3"}));
}

// A listener that ends another's listening while it is told: the other is not told, in this
// telling or after; one that ends its own is told no more.
TEST(Observers, UnsubscribingDuringATellingTakesEffectAtOnce) {
    Source source;
    Log log;
    Noting a("a", log);
    Noting b("b", log);
    Noting c("c", log);
    Source::Subscription for_a = source.subscribe(a);
    Source::Subscription for_b = source.subscribe(b);
    Source::Subscription for_c = source.subscribe(c);
    a.act = [&](int) { for_c.reset(); };
    b.act = [&](int) { for_b.reset(); };
    source.tell(&Listener::on_event, 1);
    source.tell(&Listener::on_event, 2);
    EXPECT_EQ(log, (Log{"a1", "b1", "a2"}));
    EXPECT_EQ(source.count(), 1u);
}

// A listener subscribed while the source tells waits for the next telling.
TEST(Observers, AListenerAddedDuringATellingIsToldFromTheNext) {
    Source source;
    Log log;
    Noting a("a", log);
    Noting late("late", log);
    const Source::Subscription for_a = source.subscribe(a);
    Source::Subscription for_late;
    a.act = [&](int) {
        if (!for_late.active()) {
            for_late = source.subscribe(late);
        }
    };
    source.tell(&Listener::on_event, 1);
    source.tell(&Listener::on_event, 2);
    EXPECT_EQ(log, (Log{"a1", "a2", "late2"}));
}

// A listener that makes the source tell again, from inside a telling: the inner telling reaches
// every listener, and a listener ended inside it is told by neither.
TEST(Observers, ATellingInsideATellingReachesEveryListener) {
    Source source;
    Log log;
    Noting a("a", log);
    Noting b("b", log);
    Noting c("c", log);
    const Source::Subscription for_a = source.subscribe(a);
    const Source::Subscription for_b = source.subscribe(b);
    Source::Subscription for_c = source.subscribe(c);
    b.act = [&](int value) {
        if (value == 1) {
            for_c.reset();
            source.tell(&Listener::on_event, 2);
        }
    };
    source.tell(&Listener::on_event, 1);
    EXPECT_EQ(log, (Log{"a1", "b1", "a2", "b2"}));
    EXPECT_EQ(source.count(), 2u);
}

}  // namespace
}  // namespace sorvanta
