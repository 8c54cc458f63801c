// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/background_jobs.h"

#include <QThreadPool>

#include <algorithm>

namespace sorvanta {

BackgroundJobs::~BackgroundJobs() {
    give_up_all();
}

bool BackgroundJobs::running(Id job) const {
    return std::any_of(jobs_.begin(), jobs_.end(), [job](const Job& j) { return j.id == job; });
}

void BackgroundJobs::give_up(Id job) {
    const auto it =
        std::find_if(jobs_.begin(), jobs_.end(), [job](const Job& j) { return j.id == job; });
    if (it == jobs_.end()) {
        return;
    }
    Job given_up = std::move(*it);
    jobs_.erase(it);
    // The watcher first, so neither its progress nor its end comes; then the job itself.
    given_up.watcher.reset();
    if (given_up.given_up == GivenUp::kCancelled) {
        given_up.future.cancel();
    }
    given_up.future.waitForFinished();
    // What the job made goes here, on this thread, once the job is done with it.
    given_up.let_go();
}

void BackgroundJobs::give_up_all() {
    while (!jobs_.empty()) {
        give_up(jobs_.back().id);
    }
}

void BackgroundJobs::run_on_pool(QRunnable* task) {
    hand_over();
    QThreadPool::globalInstance()->start(task);
}

void BackgroundJobs::forget(Id job) {
    const auto it =
        std::find_if(jobs_.begin(), jobs_.end(), [job](const Job& j) { return j.id == job; });
    if (it == jobs_.end()) {
        return;
    }
    // Inside the watcher's own signal: it goes once control is back in the event loop, and
    // says nothing more meanwhile.
    QFutureWatcherBase* watcher = it->watcher.release();
    watcher->disconnect();
    watcher->deleteLater();
    jobs_.erase(it);
}

}  // namespace sorvanta
