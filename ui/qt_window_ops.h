// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <array>
#include <map>

#include "core/ticker.h"
#include "core/window_ops.h"
#include "ui/screen_pace.h"

class QLabel;
class QMessageBox;
class QWidget;

namespace sorvanta {

class DisplayBox;
class StatusPanels;

// The window operations that the acquisition logic asks for, carried out on the main window's
// controls. The record display, the status panels and the label take their texts at once but
// show them at the screen's pace (ScreenPace): records that come thousands a second cost a
// repaint a frame, not one each, and what is left to show is shown when the frame is over.
class QtWindowOps : public WindowOps {
  public:
    // The ticker times the screen's pace, and must outlive the operations.
    QtWindowOps(QWidget& owner, StatusPanels& panels, QLabel& label, DisplayBox& display,
                Ticker& ticker);

    void set_status_panel(StatusPanel panel, std::string_view text) override;
    void set_label_caption(std::string_view text) override;
    // Shows the box and returns at once: it is not modal and holds up nothing. A box with the
    // same text that still stands takes the new informative text and comes to the front.
    void message_box(const Message& message) override;
    void beep() override;
    [[nodiscard]] std::string display_text() const override;
    void set_display_text(const std::string& text) override;

    // Shows what has been set and not shown yet, now: when the run stops, the program ends.
    void show_now() { pace_.show_now(); }

  private:
    void show();

    QWidget& owner_;
    StatusPanels& panels_;
    QLabel& label_;
    DisplayBox& display_;

    // Texts set and not shown yet.
    std::array<QString, 3> panel_texts_;  // path, port, phase
    std::array<bool, 3> panel_changed_{};
    QString label_text_;
    bool label_changed_ = false;
    // The box standing for each message text; a box the user dismissed is gone from its
    // pointer. A failure that comes and goes for hours leaves one box, not one per spell.
    std::map<QString, QPointer<QMessageBox>> standing_;
    ScreenPace pace_;
};

}  // namespace sorvanta
