// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <string>

#include "core/session_events.h"
#include "core/settings.h"
#include "core/ticker.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvanta {

class DisplayBox;
class MonitorWindow;
class SettingsWindow;
class TrendWindow;
class WindowView;
class SessionControl;
class StatusPanels;

// The main window: the record display, the line-event label, the four buttons and the status
// bar. What the session tells is shown by its view, which listens to the session it is attached
// to; its buttons and the Settings window reach the session through SessionControl. Every timer
// of the window's and of the windows it opens comes from the ticker, which must outlive it.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(Ticker& ticker, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window shows: the session's events, and what the window sets itself.
    [[nodiscard]] WindowView& view();
    // The session the buttons drive, which must outlive the window's use of it: the view
    // listens to it from now on, and the window shows its settings at once. The buttons do
    // nothing before.
    void attach(SessionControl& session);
    // The session is about to go: the view stops listening, the trend closes, and the buttons
    // do nothing any more.
    void detach();
    // The open Settings window, if any.
    [[nodiscard]] SettingsWindow* settings_window() const;
    // The open trend window, if any.
    [[nodiscard]] TrendWindow* trend_window() const;
    // The open line monitor, if any.
    [[nodiscard]] MonitorWindow* monitor_window() const;

    // The handlers, one per control and event.
    void start_clicked();
    void stop_clicked();
    void setting_clicked();
    void end_clicked();
    void send_clicked();
    // The Trend button and Ctrl+T: the trend window, non-modal, beside the records.
    void trend_clicked();
    // The Monitor button and Ctrl+M: the line monitor, non-modal.
    void monitor_clicked();

    // Where publishing to a broker stands, "Publishing to plant.example: 0 behind", shown on a
    // line of its own in status panel 2's tooltip, below the flow control; empty: none.
    void show_publishing(const std::string& state);

  signals:
    // The Settings window's Close, once the session has its settings: for what else keeps them.
    void settings_closed(const sorvanta::Settings& settings);

  protected:
    // Closing the window by its frame ends the program as END does.
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_layout();
    void load_settings();
    void show_button_enables();
    void show_port_tip(const Settings& settings);
    // Puts a window this one opens beside it, never over its records.
    void place_beside(QWidget& window) const;
    void end_program();

    Ticker& ticker_;
    SessionControl* session_ = nullptr;

    QLabel* received_caption_ = nullptr;
    QLabel* event_label_ = nullptr;
    DisplayBox* display_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QLineEdit* send_text_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* setting_button_ = nullptr;
    QPushButton* end_button_ = nullptr;
    QPushButton* trend_button_ = nullptr;
    QPushButton* monitor_button_ = nullptr;
    StatusPanels* status_bar_ = nullptr;

    std::unique_ptr<WindowView> view_;
    SessionObservers::Subscription listening_;  // the view's, to the session

    QPointer<SettingsWindow> settings_;
    QPointer<TrendWindow> trend_;
    QPointer<MonitorWindow> monitor_;
    bool ending_ = false;
    std::string publishing_;  // the tooltip's publishing line
};

}  // namespace sorvanta
