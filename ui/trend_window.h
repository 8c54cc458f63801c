// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/local_time.h"
#include "core/ticker.h"
#include "trend/record_value.h"
#include "trend/trend_history.h"
#include "trend/trend_records.h"
#include "trend/trend_time.h"
#include "trend/trend_view.h"
#include "ui/background_jobs.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace sorvanta {

class SessionControl;
class TrendChart;
struct FillWork;

// The trend: the session's records as values plotted against the time of day (each record's
// stamp, or when its line ended while records carry none), beside the records, not instead of
// them: the data files and the record path are the same whether it is open or not. On opening
// it reads today's stamped data files in the background; records that come meanwhile go in as
// they come and each counts once. Non-modal; closing it ends its listening to the session and
// gives the reading up. Its background jobs are joined in one place (BackgroundJobs), at the
// latest when the window goes.
class TrendWindow : public QWidget {
    Q_OBJECT

  public:
    // The session and the ticker, which times the drawing, must outlive the window. `clock`
    // says what time it is now: the right edge of a following span and the day whose files are
    // read.
    TrendWindow(SessionControl& session, Ticker& ticker, Clock clock = system_local_time,
                QWidget* parent = nullptr);
    ~TrendWindow() override;
    TrendWindow(const TrendWindow&) = delete;
    TrendWindow& operator=(const TrendWindow&) = delete;

    // What the trend holds and shows, for the main window and the tests.
    [[nodiscard]] const TrendRecords& records() const { return *records_; }
    [[nodiscard]] const TimeAxisState& time_axis() const { return time_axis_; }
    [[nodiscard]] TimeSpan shown() const { return shown_; }
    [[nodiscard]] bool paused() const { return paused_; }
    // Today's data files are being read.
    [[nodiscard]] bool filling() const;
    // The drawing timer runs: shown, following and not paused.
    [[nodiscard]] bool redrawing() const { return redraw_timer_->active(); }
    // Pictures drawn so far, and the points of the last.
    [[nodiscard]] std::uint64_t pictures() const { return pictures_; }
    [[nodiscard]] const std::vector<TrendPoint>& picture() const { return picture_; }
    // The trend listens to the session's records.
    [[nodiscard]] bool viewing() const { return listening_.active(); }
    // Exports that have ended, successful or not.
    [[nodiscard]] std::uint64_t saves() const { return saves_; }

    // The export buttons ask for a file through a non-modal dialog, then call these. The file is
    // written in the background; the window tells how it went.
    void save_png(const QString& path);
    void save_csv(const QString& path);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_layout();
    void start_filling();
    void filled(FillWork work);
    void stop_viewing();
    // The picture afresh from the history, at `now` or at the pause's moment.
    void redraw();
    void update_timer();
    [[nodiscard]] LocalTime picture_time() const;
    // The limit boxes' hints: the limits shown, which an empty box stands for.
    void show_limit_hints(const ValueRange& shown);
    // "Following", or "Paused at hh:mm:ss" while the picture stands.
    void show_following();
    [[nodiscard]] DayMillis picture_millis() const;

    // The controls' handlers.
    void span_chosen(TrendSpan span);
    void pause_toggled(bool paused);
    void value_options_changed();
    void limits_changed();
    void wheel_turned(double x, double width, int angle_delta);
    void dragged(double dx, double width);
    void double_clicked();
    void ask_file(bool png);
    void file_chosen(const QString& path, bool png);
    void run_save(const QString& path, std::function<std::string()> save);

    SessionControl& session_;
    Clock clock_;
    std::unique_ptr<TrendRecords> records_;
    SessionObservers::Subscription listening_;  // the records', to the session
    BackgroundJobs::Id fill_ = 0;

    TimeAxisState time_axis_;
    ValueAxisState value_axis_;
    TimeSpan shown_;
    bool paused_ = false;
    LocalTime paused_at_;
    std::unique_ptr<Timer> redraw_timer_;
    std::chrono::milliseconds redraw_interval_{0};
    std::uint64_t pictures_ = 0;
    std::vector<TrendPoint> picture_;
    std::uint64_t saves_ = 0;
    ValueRange hinted_{0, 0};  // the limits the boxes' hints show

    TrendChart* chart_ = nullptr;
    QButtonGroup* spans_ = nullptr;
    QPushButton* pause_button_ = nullptr;
    QSpinBox* number_box_ = nullptr;
    QComboBox* separator_box_ = nullptr;
    QCheckBox* fixed_box_ = nullptr;
    QLineEdit* low_edit_ = nullptr;
    QLineEdit* high_edit_ = nullptr;
    QPushButton* png_button_ = nullptr;
    QPushButton* csv_button_ = nullptr;
    QLabel* following_label_ = nullptr;
    QLabel* statistics_label_ = nullptr;
    QLabel* without_label_ = nullptr;
    QProgressBar* fill_bar_ = nullptr;
    QLabel* message_label_ = nullptr;

    // The last member: the jobs are given up and waited for before anything else goes.
    BackgroundJobs jobs_;
};

}  // namespace sorvanta
