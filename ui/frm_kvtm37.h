#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

#include "acquisition/kvtm37_def.h"
#include "acquisition/local_clock.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace sorvanta {

class AcquisitionSession;
class DisplayBox;
class Frm_Savepath;
class MSComm;
class QtWindowOps;
class WindowOps;
class StatusPanels;

struct MainWindowOptions {
    // The acquisition loop is entered from the window's activation. Tests of the controls
    // alone turn that off.
    bool run_loop_on_activate = true;
    Clock clock = system_local_time;
};

// The main window: the record display, the line-event label, the four buttons, the status bar
// and the tick timer, over an acquisition session (the serial port, the data files and the
// loop). Its activation hosts the acquisition loop.
class Frm_Kvtm37 : public QMainWindow {
    Q_OBJECT

  public:
    explicit Frm_Kvtm37(kvtm37_def& state = process_state(), MainWindowOptions options = {},
                        QWidget* parent = nullptr);
    ~Frm_Kvtm37() override;

    [[nodiscard]] WindowOps& window_ops();
    [[nodiscard]] AcquisitionSession& session();
    [[nodiscard]] MSComm& comm();
    // The open Settings window, if any.
    [[nodiscard]] Frm_Savepath* settings_window() const;

    // The handlers, one per control and event.
    void Form_Activate();
    void start_clicked();
    void stop_clicked();
    void setting_clicked();
    void end_clicked();
    void send_clicked();

  protected:
    bool event(QEvent* event) override;
    // Closing the window by its frame ends the program as END does.
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_layout();
    void Form_Load();
    void show_button_enables();
    void end_program();

    kvtm37_def& state_;
    MainWindowOptions options_;

    QLabel* received_caption_ = nullptr;
    QLabel* event_label_ = nullptr;
    DisplayBox* display_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QLineEdit* send_text_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* setting_button_ = nullptr;
    QPushButton* end_button_ = nullptr;
    StatusPanels* status_bar_ = nullptr;
    QTimer* tick_timer_ = nullptr;

    std::unique_ptr<QtWindowOps> window_ops_;
    AcquisitionSession* session_ = nullptr;  // a child of the window

    QPointer<Frm_Savepath> settings_;
    bool activate_queued_ = false;
    bool ending_ = false;
};

}  // namespace sorvanta
