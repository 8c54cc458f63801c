#pragma once

#include <QStatusBar>
#include <QString>
#include <QTimer>

#include <array>

#include "acquisition/window_ops.h"

class QLabel;

namespace sorvanta {

// The main window's status bar: three text panels (path, port, phase) and a clock, each of a
// fixed width.
class StatusPanels : public QStatusBar {
    Q_OBJECT

  public:
    static constexpr int kPanels = 4;

    explicit StatusPanels(QWidget* parent = nullptr);

    // The clock panel keeps itself: setting its text does nothing.
    void set_panel_text(StatusPanel panel, const QString& text);
    [[nodiscard]] QString panel_text(StatusPanel panel) const;
    [[nodiscard]] QLabel* panel(StatusPanel panel) const;

  private:
    void show_time();

    std::array<QLabel*, kPanels> panels_{};  // panels_[0] is StatusPanel::kPath
    QTimer clock_;
};

}  // namespace sorvanta
