#pragma once

#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "acquisition/acquisition_loop.h"

namespace sorvanta::test {

// A script for the loop running on Qt's event loop in real time: every few milliseconds, inside
// the loop's waits, the pending steps run (a step returns true when done; the next then runs at
// once). END is asked for when the last step is done or the deadline passes.
class TimedScript {
  public:
    using Step = std::function<bool()>;

    explicit TimedScript(AcquisitionLoop& loop,
                         std::chrono::milliseconds deadline = std::chrono::seconds(30))
        : loop_(loop), deadline_(deadline) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { advance(); });
    }

    TimedScript& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    TimedScript& act(std::function<void()> action) {
        return then([action = std::move(action)] {
            action();
            return true;
        });
    }

    // Runs the loop through the script; false when the deadline passed first.
    [[nodiscard]] bool play() {
        started_ = std::chrono::steady_clock::now();
        timer_.start(std::chrono::milliseconds(2));
        loop_.run();
        timer_.stop();
        return next_ >= steps_.size();
    }
    [[nodiscard]] std::size_t step() const { return next_; }

  private:
    void advance() {
        while (next_ < steps_.size() && steps_[next_]()) {
            ++next_;
        }
        if (next_ >= steps_.size() || std::chrono::steady_clock::now() - started_ > deadline_) {
            loop_.request_end();
        }
    }

    AcquisitionLoop& loop_;
    std::chrono::milliseconds deadline_;
    std::chrono::steady_clock::time_point started_;
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

}  // namespace sorvanta::test
