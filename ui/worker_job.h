// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

namespace sorvanta {

// Work for a thread of its own, so that neither the window nor the record path waits for it
// (reading the day's data files, writing an export). The work touches only what it was given;
// its signals come on the thread the job lives on, and nothing comes once the job is gone.
class WorkerJob : public QObject {
    Q_OBJECT

  public:
    using Work = std::function<void(WorkerJob& job)>;

    explicit WorkerJob(Work work, QObject* parent = nullptr);
    // Asks work still going on to stop (cancelled()) and waits for it to end.
    ~WorkerJob() override;
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    void start();
    // From start() until finished() has been delivered.
    [[nodiscard]] bool running() const { return running_; }

    // For the work, on its thread: set when the job is being given up.
    [[nodiscard]] const std::atomic<bool>& cancelled() const { return cancel_; }
    // For the work, on its thread: how far it has come, in thousandths; progressed() comes once
    // for each thousandth reached, not for every call.
    void report_progress(int permille);

  signals:
    void progressed(int permille);
    // The work has ended; what it made may be read now.
    void finished();

  private:
    void join();

    Work work_;
    std::atomic<bool> cancel_{false};
    int permille_ = -1;  // the work's thread only
    bool running_ = false;
    std::thread thread_;
};

}  // namespace sorvanta
