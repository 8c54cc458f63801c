// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace sorvanta {

// Shows what changes at the screen's pace instead of the line's. The first change after a quiet
// frame is shown at once, so a click or a lone record shows without delay; changes that come
// faster are shown together when the frame is over, at most once a frame (25 times a
// second). show_now() shows the newest state at once (the line has gone quiet, the run stops).
class ScreenPace : public QObject {
  public:
    static constexpr std::chrono::milliseconds kFrame{40};

    explicit ScreenPace(std::function<void()> show, QObject* parent = nullptr);

    // Something to show has changed.
    void changed();
    // Shows what has changed, now.
    void show_now();

  private:
    std::function<void()> show_;
    QTimer end_of_frame_;
    QElapsedTimer since_shown_;
    bool pending_ = false;
};

}  // namespace sorvanta
