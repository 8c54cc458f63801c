// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/manual_ticker.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>

namespace sorvanta::test {

// Runs timers against a clock that is moved by hand. The ticker and its timers share one State
// through shared_ptr, so a timer that outlives the ticker still finds its entry there by id.
// Starting a timer stamps its entry with a due time and an order number. advance() and
// advance_to_next() hand a limit to run_until(), which keeps taking the entry first_due() picks,
// sets the clock to its moment and calls its handler, until nothing is due by the limit.
struct ManualTicker::State {
    struct Entry {
        std::function<void()> on_tick;
        bool active = false;
        std::chrono::milliseconds interval{0};
        TimePoint due{};
        std::uint64_t order = 0;  // when it was started: ties of `due` run in this order
    };

    // The running timer due first, if any is due by `until`.
    Entry* first_due(TimePoint until) {
        Entry* first = nullptr;
        for (auto& [id, entry] : timers) {
            // Due exactly at `until` counts. Of two entries due at the same moment with orders 4
            // and 2, the one with 2 wins, wherever they stand in the map.
            if (entry.active && entry.due <= until &&
                (first == nullptr || entry.due < first->due ||
                 (entry.due == first->due && entry.order < first->order))) {
                first = &entry;
            }
        }
        return first;
    }

    TimePoint now = TimePoint(std::chrono::hours(1));
    std::uint64_t next_id = 1;
    std::uint64_t next_order = 1;
    bool gone = false;                      // the ticker is gone: its timers run no more
    std::map<std::uint64_t, Entry> timers;  // by id: in the order they were made
};

namespace {

class ManualTimer final : public Timer {
  public:
    ManualTimer(std::shared_ptr<ManualTicker::State> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    ManualTimer(const ManualTimer&) = delete;
    ManualTimer& operator=(const ManualTimer&) = delete;
    // This may happen inside the timer's own handler, so run_until() must not touch the entry
    // after the call.
    ~ManualTimer() override { state_->timers.erase(id_); }

    void start(std::chrono::milliseconds interval) override {
        auto& entry = state_->timers.at(id_);
        // Once the ticker is gone, a start still finds its entry but leaves it inactive.
        entry.active = !state_->gone;
        entry.interval = interval;
        entry.due = state_->now + interval;
        entry.order = state_->next_order++;
    }
    void stop() override { state_->timers.at(id_).active = false; }
    [[nodiscard]] bool active() const override { return state_->timers.at(id_).active; }

  private:
    std::shared_ptr<ManualTicker::State> state_;
    std::uint64_t id_;
};

}  // namespace

ManualTicker::ManualTicker() : state_(std::make_shared<State>()) {}

// Entries are switched off, not erased: timers still alive look theirs up with at(), which throws
// for a missing id.
ManualTicker::~ManualTicker() {
    state_->gone = true;
    for (auto& [id, entry] : state_->timers) {
        entry.active = false;
    }
}

std::unique_ptr<Timer> ManualTicker::make_timer(std::function<void()> on_tick) {
    const std::uint64_t id = state_->next_id++;
    state_->timers[id].on_tick = std::move(on_tick);
    return std::make_unique<ManualTimer>(state_, id);
}

ManualTicker::TimePoint ManualTicker::now() const {
    return state_->now;
}

void ManualTicker::advance(std::chrono::milliseconds span) {
    run_until(state_->now + span);
}

bool ManualTicker::advance_to_next() {
    const std::optional<TimePoint> next = next_due();
    if (!next) {
        return false;
    }
    run_until(*next);
    return true;
}

// With an interval of 10 ms and a move of 25 ms, a handler runs at 10 and 20; its next due time,
// 30, is past the limit, and the clock ends at 25.
void ManualTicker::run_until(TimePoint until) {
    for (int runs = 0;; ++runs) {
        State::Entry* entry = state_->first_due(until);
        if (entry == nullptr) {
            break;
        }
        if (runs == kMostRuns) {
            throw std::logic_error("ManualTicker: a timer that never rests");
        }
        // A negative interval gives a due time before now; the clock must not go back for it.
        state_->now = std::max(state_->now, entry->due);
        // Due again an interval on, unless its handler says otherwise.
        entry->due = state_->now + entry->interval;
        // A fresh number puts it behind the others due at this moment, so an interval of 0 cannot
        // starve them.
        entry->order = state_->next_order++;
        // A copy: the handler may destroy its own timer.
        const std::function<void()> on_tick = entry->on_tick;
        if (on_tick) {
            on_tick();
        }
    }
    // A handler may itself have moved time past `until`.
    state_->now = std::max(state_->now, until);
}

std::optional<ManualTicker::TimePoint> ManualTicker::next_due() const {
    const State::Entry* first = state_->first_due(TimePoint::max());
    if (first == nullptr) {
        return std::nullopt;
    }
    return first->due;
}

std::vector<std::chrono::milliseconds> ManualTicker::running() const {
    std::vector<std::chrono::milliseconds> intervals;
    for (const auto& [id, entry] : state_->timers) {
        if (entry.active) {
            intervals.push_back(entry.interval);
        }
    }
    return intervals;
}

std::size_t ManualTicker::timers() const {
    return state_->timers.size();
}

}  // namespace sorvanta::test
