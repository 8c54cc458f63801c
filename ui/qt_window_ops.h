#pragma once

#include "acquisition/window_ops.h"

class QLabel;
class QTimer;
class QWidget;

namespace sorvanta {

class DisplayBox;
class StatusPanels;

// The window operations that the acquisition logic asks for, carried out on the main window's
// controls.
class QtWindowOps : public WindowOps {
  public:
    QtWindowOps(QWidget& owner, StatusPanels& panels, QLabel& label, DisplayBox& display,
                QTimer& timer);

    void set_status_panel(int panel, const std::string& text) override;
    void set_label_caption(const std::string& text) override;
    // Application-modal, so neither window can be reached until the user presses OK.
    void message_box(const std::string& text) override;
    void beep() override;
    [[nodiscard]] std::string display_text() const override;
    void set_display_text(const std::string& text) override;
    void start_timer(std::chrono::milliseconds interval) override;
    void process_events(bool wait_for_more) override;

  private:
    QWidget& owner_;
    StatusPanels& panels_;
    QLabel& label_;
    DisplayBox& display_;
    QTimer& timer_;
};

}  // namespace sorvanta
