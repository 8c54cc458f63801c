// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/worker_job.h"

#include <utility>

namespace sorvanta {

WorkerJob::WorkerJob(Work work, QObject* parent) : QObject(parent), work_(std::move(work)) {
    // Emitted on the work's thread, delivered on this object's: connected first, so the thread
    // has ended before any other receiver reads what the work made.
    connect(this, &WorkerJob::finished, this, [this] {
        join();
        running_ = false;
    });
}

WorkerJob::~WorkerJob() {
    cancel_.store(true, std::memory_order_relaxed);
    join();
}

void WorkerJob::start() {
    if (running_ || thread_.joinable()) {
        return;
    }
    running_ = true;
    thread_ = std::thread([this] {
        work_(*this);
        emit finished();
    });
}

void WorkerJob::report_progress(int permille) {
    if (permille != permille_) {
        permille_ = permille;
        emit progressed(permille);
    }
}

void WorkerJob::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace sorvanta
