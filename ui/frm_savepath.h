#pragma once

#include <QDialog>

#include "acquisition/kvtm37_def.h"
#include "acquisition/window_ops.h"
#include "ui/settings_values.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sorvanta {

class DirList;
class DriveList;

// The Settings window. It shows the shared settings when it opens and stores them all at once
// at Close; closing it by its frame stores nothing.
class Frm_Savepath : public QDialog {
    Q_OBJECT

  public:
    Frm_Savepath(kvtm37_def& state, WindowOps& main_window, QWidget* parent = nullptr);

    // What the controls hold now.
    [[nodiscard]] SettingsForm form() const;

    void Drive1_Change();
    void Check1_Click();
    void Command1_Click();

  private:
    void build_layout();
    void Form_Load();

    kvtm37_def& state_;
    WindowOps& main_window_;

    QGroupBox* Frame1_ = nullptr;
    QCheckBox* Check1_ = nullptr;
    QCheckBox* Check3_ = nullptr;
    QGroupBox* Frame2_ = nullptr;
    QComboBox* cmb1_ = nullptr;
    QComboBox* cmb2_ = nullptr;
    QGroupBox* Frame3_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    QGroupBox* frm4_ = nullptr;
    QRadioButton* Option1_0_ = nullptr;
    QRadioButton* Option1_1_ = nullptr;
    QLabel* Label1_ = nullptr;
    DriveList* Drive1_ = nullptr;
    DirList* Dir1_ = nullptr;
    QPushButton* Command1_ = nullptr;
};

}  // namespace sorvanta
