#pragma once

#include <QStatusBar>
#include <QString>
#include <QTimer>

#include <array>

class QLabel;

namespace sorvanta {

// The main window's status bar: three text panels (path, port, phase) and a clock, each of a
// fixed width.
class StatusPanels : public QStatusBar {
    Q_OBJECT

  public:
    static constexpr int kPanels = 4;
    static constexpr int kClockPanel = 4;

    explicit StatusPanels(QWidget* parent = nullptr);

    // Panels are numbered from 1; a number outside 1-3 is ignored (the clock keeps itself).
    void set_panel_text(int panel, const QString& text);
    [[nodiscard]] QString panel_text(int panel) const;
    [[nodiscard]] QLabel* panel(int panel) const;

  private:
    void show_time();

    std::array<QLabel*, kPanels> panels_{};
    QTimer clock_;
};

}  // namespace sorvanta
