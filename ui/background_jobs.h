// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QRunnable>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/handoff.h"

namespace sorvanta {

// A window's background jobs (reading the day's data files, writing an export), each run by
// Qt's thread pool with a QPromise where the job reports progress or heeds a cancel, and the
// one place they are joined. The work is handed over, and what it made back, as core/handoff.h
// does, so ThreadSanitizer sees the two threads ordered. What a job reports comes on the thread
// that watches it, the window's, through its future: its progress as it goes, and its end once it
// is over, with what it made, so nothing the job touches is read before it is done. A job given up
// (give_up, give_up_all, the owner gone) is cancelled, or left to finish when it is one that must,
// and waited for either way, and its end is not handed over: no job outlives the window that gave
// it its work, and no handler runs after the window has let the job go.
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
        std::function<void()> let_go;  // what the job made, let go once it is over
    };

    // What Qt's pool runs: the job, once it has been handed over (core/handoff.h). Made here,
    // so that no code of the library's has written it.
    template <typename Task>
    class PoolTask final : public QRunnable {
      public:
        explicit PoolTask(Task task) : task_(std::move(task)) {}
        void run() override {
            take_over();
            task_();
        }

      private:
        Task task_;
    };

    // The job is over and its end is about to be handed over: it is let go.
    void forget(Id job);
    // Hands the task over and gives it to the pool, which deletes it once it has run.
    static void run_on_pool(QRunnable* task);

    std::vector<Job> jobs_;
    Id next_ = 1;
};

template <typename T, typename Work>
BackgroundJobs::Id BackgroundJobs::start(Work work, std::function<void(int)> progressed,
                                         std::function<void(T)> ended, GivenUp given_up) {
    const Id id = next_++;
    auto promise = std::make_shared<QPromise<void>>();
    // Held here until the job is over: the job's thread only ever reaches it through this.
    auto made = std::make_shared<HandedBack<T>>();
    auto watcher = std::make_unique<QFutureWatcher<void>>();
    QFutureWatcher<void>* seen = watcher.get();
    if (progressed) {
        QObject::connect(seen, &QFutureWatcherBase::progressValueChanged, seen,
                         std::move(progressed));
    }
    QObject::connect(seen, &QFutureWatcherBase::finished, seen,
                     [this, id, made, ended = std::move(ended)] {
                         std::optional<T> result = made->take();
                         // A copy: forget() lets the watcher, and this handler, go.
                         const std::function<void(T)> hand_over = ended;
                         forget(id);
                         if (hand_over && result) {
                             hand_over(std::move(*result));
                         }
                     });
    // Connected first, so nothing the job reports is missed.
    promise->start();
    seen->setFuture(promise->future());
    jobs_.push_back(
        Job{id, promise->future(), std::move(watcher), given_up, [made] { made->forget(); }});
    run_on_pool(new PoolTask(
        [work = std::move(work), promise = std::move(promise), made = made.get()]() mutable {
            if (promise->isCanceled()) {
                made->close();
            } else {
                try {
                    made->put(std::invoke(work, *promise));
                } catch (...) {
                    made->close();  // nothing made: the job's end hands nothing over
                }
            }
            promise->finish();
        }));
    return id;
}

}  // namespace sorvanta
