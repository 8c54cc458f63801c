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

    void set_status_panel(StatusPanel panel, std::string_view text) override;
    void set_label_caption(std::string_view text) override;
    // Application-modal, so neither window can be reached until the user presses OK.
    void message_box(std::string_view text) override;
    void beep() override;
    [[nodiscard]] std::string display_text() const override;
    void set_display_text(const std::string& text) override;
    void set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) override;
    void enable_timer(bool enabled) override;
    void process_events(bool wait_for_more) override;

  private:
    QWidget& owner_;
    StatusPanels& panels_;
    QLabel& label_;
    DisplayBox& display_;
    QTimer& timer_;
    std::function<void()> on_tick_;
};

}  // namespace sorvanta
