// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <string_view>

#include "core/session_events.h"
#include "core/ticker.h"
#include "monitor/monitor_log.h"
#include "ui/screen_pace.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvanta {

class MonitorView;
class SessionControl;

// The line monitor: every byte the record assembly takes from the port and every byte sent,
// each line with the moment its first byte arrived, as text or as hex, and the line's errors
// and reconnections where they came; a scrollback of 100,000 lines with search, pause, clear
// and copy; and a send line whose escapes are the request's, with a line end of the user's
// choice, sent through the session's one sending function. It watches the line while it is
// open and never changes what is recorded. Non-modal.
class MonitorWindow : public QWidget, public LineListener {
    Q_OBJECT

  public:
    // Line ends the send line can append, in the order offered.
    enum class LineEnd { kNone, kCr, kLf, kCrLf };

    // The session and the ticker, which times the drawing, must outlive the window.
    MonitorWindow(SessionControl& session, Ticker& ticker, QWidget* parent = nullptr);
    ~MonitorWindow() override;
    MonitorWindow(const MonitorWindow&) = delete;
    MonitorWindow& operator=(const MonitorWindow&) = delete;

    [[nodiscard]] const MonitorLog& log() const { return log_; }
    [[nodiscard]] MonitorView& view() { return *view_; }
    // The window watches the session's line.
    [[nodiscard]] bool watching() const { return watching_.active(); }

    // The controls' handlers, also for the tests.
    void send_clicked();
    void find_next(bool backwards = false);
    void copy_clicked();
    void clear_clicked();
    void pause_toggled(bool paused);

    void on_received(std::string_view bytes, LocalTime arrived) override;
    void on_sent(std::string_view bytes, LocalTime sent) override;
    void on_line_event(const PortEvent& event, LocalTime at) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_layout();
    void say(std::string_view message);

    SessionControl& session_;
    MonitorLog log_;
    MonitorView* view_ = nullptr;
    QComboBox* form_box_ = nullptr;
    QPushButton* pause_button_ = nullptr;
    QPushButton* clear_button_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QLineEdit* find_edit_ = nullptr;
    QPushButton* previous_button_ = nullptr;
    QPushButton* next_button_ = nullptr;
    QLineEdit* send_edit_ = nullptr;
    QComboBox* line_end_box_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QLabel* message_label_ = nullptr;
    // The screen is drawn at its own pace, however fast the bytes come.
    ScreenPace pace_;
    LineObservers::Subscription watching_;
};

// The bytes a send line's text and line end stand for; nothing for a text with a bad escape.
[[nodiscard]] std::optional<std::string> bytes_to_send(std::string_view typed,
                                                       MonitorWindow::LineEnd end);

}  // namespace sorvanta
