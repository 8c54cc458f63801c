// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFuture>
#include <QFutureWatcher>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sorvanta {

// A window's background jobs (reading the day's data files, writing an export), each a future
// of Qt's thread pool (QtConcurrent::run, with a QPromise where the job reports progress or
// heeds a cancel), and the one place they are joined. What a job reports comes on the thread
// that watches it, the window's, through its future: its progress as it goes, and its end once
// it is over, with what it made, so nothing the job touches is read before it is done. A job
// given up (give_up, give_up_all, the owner gone) is cancelled, or left to finish when it is one
// that must, and waited for either way, and its end is not handed over: no job outlives the
// window that gave it its work, and no handler runs after the window has let the job go.
class BackgroundJobs {
  public:
    using Id = std::uint64_t;  // 0 is no job
    // What giving a job up does to it before waiting for it.
    enum class GivenUp {
        kCancelled,  // cancelled: a job not begun never runs, one under way stops if it heeds it
        kFinished,   // left to finish (a file being written), begun at once if it was not yet
    };

    BackgroundJobs() = default;
    // Gives every job up (give_up_all).
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    // Watches a job: `progressed` (optional) with each progress value it reports, then `ended`
    // once it is over, with its future, its results ready to take. Both on this thread.
    template <typename T>
    Id watch(QFuture<T> job, std::function<void(int)> progressed,
             std::function<void(QFuture<T>)> ended, GivenUp given_up = GivenUp::kCancelled);

    // From watch() until its end has been handed over, or the job was given up.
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
    };

    // The job is over and its end is about to be handed over: it is let go.
    void forget(Id job);

    std::vector<Job> jobs_;
    Id next_ = 1;
};

template <typename T>
BackgroundJobs::Id BackgroundJobs::watch(QFuture<T> job, std::function<void(int)> progressed,
                                         std::function<void(QFuture<T>)> ended, GivenUp given_up) {
    const Id id = next_++;
    auto watcher = std::make_unique<QFutureWatcher<T>>();
    QFutureWatcher<T>* seen = watcher.get();
    if (progressed) {
        QObject::connect(seen, &QFutureWatcherBase::progressValueChanged, seen,
                         std::move(progressed));
    }
    QObject::connect(seen, &QFutureWatcherBase::finished, seen,
                     [this, id, seen, ended = std::move(ended)] {
                         // Copies: forget() lets the watcher, and this handler, go.
                         QFuture<T> over = seen->future();
                         const std::function<void(QFuture<T>)> hand_over = ended;
                         forget(id);
                         if (hand_over) {
                             hand_over(std::move(over));
                         }
                     });
    // Connected first, so nothing the job reports is missed.
    seen->setFuture(job);
    jobs_.push_back(Job{id, QFuture<void>(job), std::move(watcher), given_up});
    return id;
}

}  // namespace sorvanta
