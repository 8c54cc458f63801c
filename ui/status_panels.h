// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStatusBar>
#include <QString>

#include <array>
#include <memory>

#include "core/ticker.h"

class QLabel;

namespace sorvanta {

// The main window's status bar panels, left to right, numbered as the layout numbers them.
enum class StatusPanel {
    kPath = 1,   // the data directory, or the data file just made
    kPort = 2,   // "COM1/9600"
    kPhase = 3,  // "Wait...", "Initialize...", "RcvData...", "Stop..."
    kClock = 4,  // the time of day, kept by the status bar itself
};

// The main window's status bar: three text panels (path, port, phase) and a clock, each of a
// fixed width, except that the port panel widens for a text that needs it (a line format after
// the speed), taking the room from the path panel, so the phase and the clock stay in place.
// The clock wakes on a timer of the ticker, which must outlive the bar.
class StatusPanels : public QStatusBar {
    Q_OBJECT

  public:
    static constexpr int kPanels = 4;

    explicit StatusPanels(Ticker& ticker, QWidget* parent = nullptr);

    // The clock panel keeps itself: setting its text does nothing.
    void set_panel_text(StatusPanel panel, const QString& text);
    void set_panel_tip(StatusPanel panel, const QString& tip);
    [[nodiscard]] QString panel_text(StatusPanel panel) const;
    [[nodiscard]] QLabel* panel(StatusPanel panel) const;

  private:
    void show_time();
    void fit_port_panel();

    std::array<QLabel*, kPanels> panels_{};  // panels_[0] is StatusPanel::kPath
    std::unique_ptr<Timer> clock_;
};

}  // namespace sorvanta
