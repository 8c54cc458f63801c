// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "core/session_events.h"
#include "core/settings.h"
#include "core/ticker.h"
#include "serial/port_directory.h"
#include "ui/port_choices.h"
#include "ui/settings_values.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sorvanta {

class DirList;
class DirectoryWatch;
class DriveList;

// The Settings window. It shows the settings it is opened with and hands them over whole at
// Close (settings_closed); closing it by its frame hands over nothing. What goes wrong at Close
// comes first, through failed, for the main window to show.
class SettingsWindow : public QDialog {
    Q_OBJECT

  public:
    // The port list offers the serial devices found under device_root ("/": this machine's),
    // as they come and go while the window is open; is_device tells their nodes (nullptr: the
    // system does). The ticker times the watch of the devices, and must outlive the window.
    SettingsWindow(const Settings& settings, Ticker& ticker, QWidget* parent = nullptr,
                   std::string device_root = "/",
                   PortDirectory::CharacterDeviceTest is_device = nullptr);
    ~SettingsWindow() override;

    // What the controls hold now.
    [[nodiscard]] SettingsForm form() const;

    void drive_changed();
    void date_time_clicked();
    void close_clicked();

  signals:
    // Close: the settings the controls give.
    void settings_closed(const sorvanta::Settings& settings);
    // Close could not do all it should: no COM number for the device chosen.
    void failed(const sorvanta::Message& message);

  private:
    void build_layout();
    void build_line_format();
    void build_instrument();
    void load_settings();
    void offer_devices();

    Settings settings_;
    Ticker& ticker_;
    PortDirectory ports_;
    PortChoices port_choices_;
    std::unique_ptr<DirectoryWatch> device_watch_;

    QGroupBox* save_data_frame_ = nullptr;
    QCheckBox* date_time_box_ = nullptr;
    QCheckBox* msec_box_ = nullptr;
    QGroupBox* port_frame_ = nullptr;
    QComboBox* port_box_ = nullptr;
    QComboBox* speed_box_ = nullptr;
    QGroupBox* comment_frame_ = nullptr;
    QLineEdit* comment_text_ = nullptr;
    QGroupBox* interval_frame_ = nullptr;
    QRadioButton* daily_option_ = nullptr;
    QRadioButton* hourly_option_ = nullptr;
    QLabel* path_caption_ = nullptr;
    DriveList* drive_list_ = nullptr;
    DirList* dir_list_ = nullptr;
    QPushButton* close_button_ = nullptr;

    QGroupBox* line_format_frame_ = nullptr;
    QComboBox* data_bits_box_ = nullptr;
    QComboBox* parity_box_ = nullptr;
    QComboBox* stop_bits_box_ = nullptr;
    QComboBox* flow_control_box_ = nullptr;

    QGroupBox* instrument_frame_ = nullptr;
    QComboBox* line_end_box_ = nullptr;
    QSpinBox* skip_box_ = nullptr;
    QLineEdit* request_text_ = nullptr;
    QDoubleSpinBox* every_box_ = nullptr;
};

}  // namespace sorvanta
