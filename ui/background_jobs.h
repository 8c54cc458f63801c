// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorvanta {

namespace background_job {

// What a job made, handed from its thread to the window's.
template <typename T>
struct Outcome {
    // Set, with release, once the job is done with everything it touches; read with acquire
    // before anything the job made is: Qt's pool and futures order the two threads too, but
    // inside a library whose locks ThreadSanitizer does not see, and these atomics it does.
    std::atomic<bool> over{false};
    std::optional<T> made;
};

// What Qt's pool runs for a job: the work, once it has been handed over whole.
template <typename T, typename Work>
class PoolTask {
  public:
    PoolTask(Work work, std::shared_ptr<QPromise<void>> promise,
             std::shared_ptr<Outcome<T>> outcome)
        : work_(std::move(work)), promise_(std::move(promise)), outcome_(std::move(outcome)) {}
    // std::function asks for a copy; the pool only ever moves the one it is given.
    PoolTask(const PoolTask& other)
        : work_(other.work_), promise_(other.promise_), outcome_(other.outcome_) {}
    PoolTask& operator=(const PoolTask&) = delete;
    ~PoolTask() = default;

    // On the window's thread, the last it does to the task before the pool has it: everything
    // done before is seen done by the job.
    void hand_over() { handed_.store(true, std::memory_order_release); }

    void operator()() {
        static_cast<void>(handed_.load(std::memory_order_acquire));
        if (!promise_->isCanceled()) {
            try {
                outcome_->made.emplace(std::invoke(*work_, *promise_));
            } catch (...) {
                // Nothing made: the job's end hands nothing over.
            }
        }
        // What the work holds goes on this thread, before the window may take the outcome.
        work_.reset();
        outcome_->over.store(true, std::memory_order_release);
        outcome_.reset();
        promise_->finish();
        promise_.reset();
    }

  private:
    std::atomic<bool> handed_{false};
    std::optional<Work> work_;
    std::shared_ptr<QPromise<void>> promise_;
    std::shared_ptr<Outcome<T>> outcome_;
};

}  // namespace background_job

// A window's background jobs (reading the day's data files, writing an export), each run by
// Qt's thread pool with a QPromise where the job reports progress or heeds a cancel, and the
// one place they are joined. What a job reports comes on the thread that watches it, the
// window's, through its future: its progress as it goes, and its end once it is over, with what
// it made, so nothing the job touches is read before it is done. A job given up (give_up,
// give_up_all, the owner gone) is cancelled, or left to finish when it is one that must, and
// waited for either way, and its end is not handed over: no job outlives the window that gave it
// its work, and no handler runs after the window has let the job go.
class BackgroundJobs {
  public:
    using Id = std::uint64_t;  // 0 is no job
    // What giving a job up does to it before waiting for it.
    enum class GivenUp {
        kCancelled,  // cancelled: a job not begun does nothing, one under way stops if it heeds it
        kFinished,   // left to finish (a file being written)
    };

    BackgroundJobs() = default;
    // Gives every job up (give_up_all).
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    // Starts work(promise) on Qt's thread pool, with a QPromise<void> for its progress and its
    // cancel, returning what it made: `progressed` (optional) gets each progress value it
    // reports, then `ended` (optional) what it made, once it is over. Both on this thread; a job
    // cancelled before it began, or whose work threw, makes nothing and `ended` is not called.
    template <typename T, typename Work>
    Id start(Work work, std::function<void(int)> progressed, std::function<void(T)> ended,
             GivenUp given_up = GivenUp::kCancelled);

    // From start() until its end has been handed over, or the job was given up.
    [[nodiscard]] bool running(Id job) const;
    // Cancels the job (or lets it finish) and waits for it to be over; its end is not handed
    // over. No job, or one over, is nothing to do.
    void give_up(Id job);
    void give_up_all();

  private:
    struct Job {
        Id id;
        QFuture<void> future;
        std::unique_ptr<QFutureWatcherBase> watcher;
        GivenUp given_up;
        std::shared_ptr<const std::atomic<bool>> over;  // the outcome's
    };

    // The job is over and its end is about to be handed over: it is let go.
    void forget(Id job);
    static void run_on_pool(std::function<void()> task);

    std::vector<Job> jobs_;
    Id next_ = 1;
};

template <typename T, typename Work>
BackgroundJobs::Id BackgroundJobs::start(Work work, std::function<void(int)> progressed,
                                         std::function<void(T)> ended, GivenUp given_up) {
    const Id id = next_++;
    auto promise = std::make_shared<QPromise<void>>();
    auto outcome = std::make_shared<background_job::Outcome<T>>();
    auto watcher = std::make_unique<QFutureWatcher<void>>();
    QFutureWatcher<void>* seen = watcher.get();
    if (progressed) {
        QObject::connect(seen, &QFutureWatcherBase::progressValueChanged, seen,
                         std::move(progressed));
    }
    QObject::connect(seen, &QFutureWatcherBase::finished, seen,
                     [this, id, outcome, ended = std::move(ended)] {
                         static_cast<void>(outcome->over.load(std::memory_order_acquire));
                         // Copies: forget() lets the watcher, and this handler, go.
                         std::optional<T> made = std::move(outcome->made);
                         const std::function<void(T)> hand_over = ended;
                         forget(id);
                         if (hand_over && made) {
                             hand_over(std::move(*made));
                         }
                     });
    // Connected first, so nothing the job reports is missed.
    promise->start();
    seen->setFuture(promise->future());
    jobs_.push_back(Job{id, promise->future(), std::move(watcher), given_up,
                        std::shared_ptr<const std::atomic<bool>>(outcome, &outcome->over)});

    using Task = background_job::PoolTask<T, Work>;
    std::function<void()> task(Task(std::move(work), std::move(promise), std::move(outcome)));
    task.template target<Task>()->hand_over();
    run_on_pool(std::move(task));
    return id;
}

}  // namespace sorvanta
