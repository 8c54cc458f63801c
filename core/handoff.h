// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <optional>
#include <utility>

// Work handed to another thread and its result handed back, ordered in a way ThreadSanitizer
// sees. A thread pool or a queue of posted events orders the two threads too, but inside a
// library (Qt's) whose locks ThreadSanitizer does not see: what the giver did before, and what
// the task made, would then be reported as raced. Plain C++, no Qt.
namespace sorvanta {

namespace handoff {
// Counts the tasks handed over. Static and constant-initialised, so no thread has written it
// but through these atomics: the memory of a task is written by its giver, and a pool's
// threads are made and fed inside the library, so nothing else orders a task's first reading
// of its own memory for ThreadSanitizer.
inline std::atomic<unsigned long long> handed_over{0};
}  // namespace handoff

// The giver's side of handing a task to another thread: called once the task is made, before
// the pool has it. What the giver did before is seen done by the task once it has called
// take_over().
inline void hand_over() {
    handoff::handed_over.fetch_add(1, std::memory_order_release);
}

// The task's side: the first thing it does, before it reads anything of its own (a task the
// pool runs is best an object of the giver's own making, such as a QRunnable, whose memory no
// code of the library's has written).
inline void take_over() {
    static_cast<void>(handoff::handed_over.load(std::memory_order_acquire));
}

// What a task made, put by its thread and taken by the giver's once the task is over: `put`
// (or `close`, when it made nothing) is the last the task does with it or with anything it
// made, and `take` the first the giver does.
template <typename T>
class HandedBack {
  public:
    void put(T value) {
        value_.emplace(std::move(value));
        close();
    }
    void close() { over_.store(true, std::memory_order_release); }
    // What was put, at most once; nothing when the task made nothing.
    [[nodiscard]] std::optional<T> take() {
        static_cast<void>(over_.load(std::memory_order_acquire));
        return std::exchange(value_, std::nullopt);
    }
    // Before what the task made goes on the giver's thread without being taken.
    void forget() { static_cast<void>(take()); }

  private:
    std::atomic<bool> over_{false};
    std::optional<T> value_;
};

}  // namespace sorvanta
