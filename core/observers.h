// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace sorvanta {

// The listeners of one source, told in the order they subscribed. A listener subscribed or
// unsubscribed while the source tells takes effect from the next telling. The source must
// outlive its subscriptions: a Subscription ends the listening when it goes, or at reset().
// Telling allocates nothing; subscribing may.
template <class Listener>
class Observers {
  public:
    class Subscription {
      public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                source_ = std::exchange(other.source_, nullptr);
                listener_ = std::exchange(other.listener_, nullptr);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        // Ends the listening now; the listener is not told again, even by a telling under way.
        void reset() {
            if (source_ != nullptr) {
                source_->remove(listener_);
                source_ = nullptr;
                listener_ = nullptr;
            }
        }
        // The listener is still subscribed.
        [[nodiscard]] bool active() const { return source_ != nullptr; }

      private:
        friend class Observers;
        Subscription(Observers* source, Listener* listener)
            : source_(source), listener_(listener) {}

        Observers* source_ = nullptr;
        Listener* listener_ = nullptr;
    };

    Observers() = default;
    // Subscriptions point at their source: it stays where it is.
    Observers(const Observers&) = delete;
    Observers& operator=(const Observers&) = delete;

    [[nodiscard]] Subscription subscribe(Listener& listener) {
        listeners_.push_back(&listener);
        ++live_;
        return Subscription(this, &listener);
    }

    // Calls `tell(listener)` for each listener. Listeners subscribed meanwhile wait for the next
    // telling; those unsubscribed meanwhile are not told.
    template <class Tell>
    void tell(Tell&& tell) {
        ++depth_;
        const std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (listeners_[i] != nullptr) {
                tell(*listeners_[i]);
            }
        }
        if (--depth_ == 0 && removed_) {
            compact();
        }
    }

    // Calls `(listener.*event)(args...)` for each listener, as tell() does.
    template <class... Params, class... Args>
    void tell(void (Listener::*event)(Params...), const Args&... args) {
        tell([&](Listener& listener) { (listener.*event)(args...); });
    }

    // No listener is subscribed: a source whose telling costs something (making the event's
    // data) asks first. One load, so it may ask for every byte.
    [[nodiscard]] bool empty() const { return live_ == 0; }
    // The listeners subscribed now.
    [[nodiscard]] std::size_t count() const { return live_; }

  private:
    void remove(Listener* listener) {
        for (Listener*& l : listeners_) {
            if (l == listener) {
                l = nullptr;
                --live_;
                removed_ = true;
                break;
            }
        }
        if (depth_ == 0 && removed_) {
            compact();
        }
    }

    void compact() {
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr),
                         listeners_.end());
        removed_ = false;
    }

    int depth_ = 0;
    bool removed_ = false;
    std::size_t live_ = 0;  // the entries of listeners_ that are not nullptr
    std::vector<Listener*> listeners_;
};

}  // namespace sorvanta
