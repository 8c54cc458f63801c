// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/session_events.h"
#include "core/ticker.h"
#include "ui/screen_pace.h"
#include "ui/status_panels.h"

class QLabel;
class QMessageBox;
class QWidget;

namespace sorvanta {

class DisplayBox;

// What the session tells, shown on the main window's controls, and what the window sets there
// itself: the phase and the data file made in the status panels, each port event in the label
// (a line event with a beep), each failure in a message box, and the records in the display,
// ten at a time: the record after the tenth, and the first of each run, replace what it shows.
// The display, the status panels and the label take their texts at once but show them at the
// screen's pace (ScreenPace): records that come thousands a second cost a repaint a frame, not
// one each, and what is left to show is shown when the frame is over.
class WindowView final : public SessionListener {
  public:
    // The records the display shows before the next replaces them.
    static constexpr int kDisplayRecords = 10;
    // How long a data file box stays once it says that writing works again.
    static constexpr std::chrono::milliseconds kOverBoxStays{5000};

    // The ticker times the screen's pace, and must outlive the view.
    WindowView(QWidget& owner, StatusPanels& panels, QLabel& label, DisplayBox& display,
               Ticker& ticker);

    // Text of a status panel; the clock panel keeps itself and ignores this.
    void set_status_panel(StatusPanel panel, std::string_view text);
    // Caption of the line-event label.
    void set_label_caption(std::string_view text);
    // Shows the box and returns at once: it is not modal and holds up nothing. A box with the
    // same text that still stands takes the new informative text and comes to the front.
    void message_box(const Message& message);
    void beep();
    // The display's bytes: the records it shows, CR LF between them, as the user may have
    // edited them.
    [[nodiscard]] std::string display_text() const;

    // Shows what has been set and not shown yet, now: when the run stops, the program ends.
    void show_now() { pace_.show_now(); }

    void on_phase(SessionPhase phase) override;
    void on_record(const RecordEvent& record) override;
    void on_data_file_made(std::string_view path) override;
    void on_port_event(const PortEvent& event) override;
    void on_failure(const Message& message) override { message_box(message); }
    // The standing box takes the new count of kept records at the screen's pace.
    void on_failure_changed(const Message& message) override;
    // The standing box says how many kept records were written, and goes kOverBoxStays later.
    void on_failure_over(const Message& message, std::size_t written) override;

  private:
    void show();

    QWidget& owner_;
    StatusPanels& panels_;
    QLabel& label_;
    DisplayBox& display_;

    // Records shown since the display was last replaced.
    int shown_records_ = 0;
    // Texts set and not shown yet.
    std::array<QString, 3> panel_texts_;  // path, port, phase
    std::array<bool, 3> panel_changed_{};
    QString label_text_;
    bool label_changed_ = false;
    // The box standing for each message text; a box the user dismissed is gone from its
    // pointer. A failure that comes and goes for hours leaves one box, not one per spell.
    std::map<QString, QPointer<QMessageBox>> standing_;
    // Informative texts for standing boxes, not shown yet.
    std::map<QString, QString> informative_changed_;
    // The boxes whose spell is over, each closed when its timer runs.
    std::map<QString, std::unique_ptr<Timer>> closing_;
    Ticker& ticker_;
    ScreenPace pace_;
};

}  // namespace sorvanta
