// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Work handed to another thread and its result handed back, ordered in a way ThreadSanitizer
// sees. A thread pool or a queue of posted events orders the two threads too, but inside a
// library (Qt's) whose locks ThreadSanitizer does not see: what the giver did before, and what
// the task made, would then be reported as raced. Plain C++, no Qt.
namespace sorvanta {

// A task for a pool that runs a std::function<void()>: work, run once everything its giver did
// before handing it over is seen done.
template <typename Work>
class HandedTask {
  public:
    explicit HandedTask(Work work) : work_(std::move(work)) {}
    // std::function asks for a copy; a pool only moves the one it is given.
    HandedTask(const HandedTask& other) : work_(other.work_) {}
    HandedTask& operator=(const HandedTask&) = delete;
    ~HandedTask() = default;

    // On the giver's thread, the last it does to the task before the pool has it.
    void hand_over() { handed_.store(true, std::memory_order_release); }

    void operator()() {
        static_cast<void>(handed_.load(std::memory_order_acquire));
        (*work_)();
        work_.reset();  // what the work holds goes on this thread, with the work
    }

  private:
    std::atomic<bool> handed_{false};
    std::optional<Work> work_;
};

// work as a std::function<void()> for a pool, handed over: nothing more is to be done to it but
// give it to the pool.
template <typename Work>
[[nodiscard]] std::function<void()> handed_task(Work work) {
    std::function<void()> task{HandedTask<Work>(std::move(work))};
    task.template target<HandedTask<Work>>()->hand_over();
    return task;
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
