/*
 * Builds the Settings dialog, fills it from the shared settings and hands its contents back when
 * the Close button is pressed. The constructor creates the controls and connects them, then loads
 * the values, in that order, because loading writes to the controls and relies on the drive list's
 * change handler. While the dialog is open, edits live in the controls alone; the handlers only
 * keep dependent controls in step. The Close button gathers the controls into one SettingsForm and
 * passes it to apply_settings with the shared state and the main window, both held by reference,
 * so they must outlive the dialog.
 */
#include "ui/frm_savepath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/dir_list.h"
#include "ui/drive_list.h"
#include "ui/fonts.h"
#include "ui/icon.h"
#include "ui/twips.h"

namespace sorvanta {

namespace {

// Suggestions only: the boxes are editable, so a stored or typed value outside these lists is kept
// too.
const QStringList kPortChoices{"COM1", "COM2", "COM3", "COM4", "COM5"};
const QStringList kSpeedChoices{"4800", "9600", "14400", "38400"};

// Settings text is held as UTF-8 bytes. The size is passed along, so a zero byte does not cut the
// text short; bytes_of is the way back.
QString shown(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytes_of(const QString& text) {
    return text.toUtf8().toStdString();
}

// Returns the widget with its own type, so a control can be created, named, placed and stored in
// its member in one expression. The geometry is relative to the widget's parent.
template <typename Widget>
Widget* place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QGroupBox* frame(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
    return place(new QGroupBox(QString::fromLatin1(caption), parent), name, geometry);
}

QComboBox* combo(QWidget* parent, const char* name, const QRect& geometry) {
    auto* box = place(new QComboBox(parent), name, geometry);
    box->setEditable(true);
    // Typed text is used as it stands; it is not added to the fixed choices.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

}  // namespace

Frm_Savepath::Frm_Savepath(kvtm37_def& state, WindowOps& main_window, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      state_(state),
      main_window_(main_window) {
    build_layout();
    Form_Load();
}

void Frm_Savepath::build_layout() {
    setObjectName(QStringLiteral("Frm_Savepath"));
    setWindowTitle(QStringLiteral("Setting"));
    setWindowIcon(settings_window_icon());
    setModal(false);
    setFixedSize(px(6240), px(3675));
    // The boxes are sized for an 8 pt face; the desktop's larger default would cut captions.
    setFont(sans_font(8.25));

    Frame1_ = frame(this, "Frame1", "Save Data", twips_rect(120, 120, 3135, 735));
    Check1_ = place(new QCheckBox(QStringLiteral("Date/Time"), Frame1_), "Check1",
                    twips_rect(360, 360, 1335, 255));
    // The values set in this function are starting ones; Form_Load replaces them with the stored
    // settings.
    Check1_->setChecked(true);
    Check3_ = place(new QCheckBox(QStringLiteral("Mili Second"), Frame1_), "Check3",
                    twips_rect(1680, 360, 1215, 255));

    Frame2_ = frame(this, "Frame2", "COM Port", twips_rect(120, 960, 3135, 855));
    cmb1_ = combo(Frame2_, "cmb1", twips_rect(480, 360, 975, 300));
    cmb1_->setEditText(QStringLiteral("COM1"));
    cmb2_ = combo(Frame2_, "cmb2", twips_rect(1680, 360, 1335, 300));
    cmb2_->setEditText(QStringLiteral("9600"));

    Frame3_ = frame(this, "Frame3", "File Comment", twips_rect(120, 1920, 3135, 855));
    Text1_ = place(new QLineEdit(QStringLiteral("Vartu"), Frame3_), "Text1",
                   twips_rect(480, 360, 2535, 270));

    frm4_ = frame(this, "frm4", "File Save Interval", twips_rect(120, 2880, 3135, 735));
    // Both radio buttons share frm4_ as parent, which makes them exclude each other.
    Option1_0_ = place(new QRadioButton(QStringLiteral("Date"), frm4_), "Option1_0",
                       twips_rect(360, 360, 855, 255));
    Option1_0_->setChecked(true);
    Option1_1_ = place(new QRadioButton(QStringLiteral("Hour"), frm4_), "Option1_1",
                       twips_rect(1440, 360, 855, 255));

    Label1_ = place(new QLabel(QStringLiteral("Data Save Path"), this), "Label1",
                    twips_rect(3480, 120, 1215, 255));
    Drive1_ = place(new DriveList(this), "Drive1", twips_rect(3480, 360, 2655, 300));
    Dir1_ = place(new DirList(this), "Dir1", twips_rect(3480, 720, 2655, 1980));

    Command1_ = place(new QPushButton(QStringLiteral("Close"), this), "Command1",
                      twips_rect(3600, 3120, 2415, 375));
    // Enter in a text box must not store the settings by itself.
    Command1_->setAutoDefault(false);
    Command1_->setDefault(false);

    // Connected before Form_Load runs, so that selecting the drive there already reaches
    // Drive1_Change.
    connect(Drive1_, &QComboBox::currentIndexChanged, this, &Frm_Savepath::Drive1_Change);
    // clicked comes from the user's action, not from setChecked, so code that sets the box must
    // call Check1_Click itself.
    connect(Check1_, &QCheckBox::clicked, this, &Frm_Savepath::Check1_Click);
    connect(Command1_, &QPushButton::clicked, this, &Frm_Savepath::Command1_Click);
}

void Frm_Savepath::Form_Load() {
    const SettingsForm form = settings_form_for(state_);

    // The drive first: its change handler opens the drive's root, then the directory itself.
    Drive1_->set_drive(form.dir_path);
    Dir1_->set_path(form.dir_path);

    // Filling an empty combo box selects its first entry and overwrites the edit text, so the
    // stored text has to go in afterwards. With a stored speed of 9600, the other order would
    // leave 4800 showing.
    cmb1_->addItems(kPortChoices);
    cmb1_->setEditText(shown(form.port_text));
    cmb2_->addItems(kSpeedChoices);
    cmb2_->setEditText(shown(form.speed_text));

    Check1_->setChecked(form.date_time);
    Check1_Click();
    if (form.milli_second) {
        Check3_->setChecked(true);
    }

    Text1_->setText(shown(form.comment));
    (form.hourly ? Option1_1_ : Option1_0_)->setChecked(true);
}

SettingsForm Frm_Savepath::form() const {
    SettingsForm form;
    form.dir_path = Dir1_->path();
    form.port_text = bytes_of(cmb1_->currentText());
    form.speed_text = bytes_of(cmb2_->currentText());
    form.date_time = Check1_->isChecked();
    form.milli_second = Check3_->isChecked();
    form.comment = bytes_of(Text1_->text());
    // One of the two buttons is on from the start, so "not Date" means Hour.
    form.hourly = !Option1_0_->isChecked();
    return form;
}

// Choosing another drive drops the directory chosen before and starts again at the new drive's
// root.
void Frm_Savepath::Drive1_Change() {
    Dir1_->set_path(Drive1_->drive());
}

// Milliseconds depend on the date and time. Unticking clears the dependent box as well as
// disabling it, so ticking again enables it but does not bring its old tick back.
void Frm_Savepath::Check1_Click() {
    if (!Check1_->isChecked()) {
        Check3_->setChecked(false);
        Check3_->setEnabled(false);
    } else {
        Check3_->setEnabled(true);
    }
}

// The controls are read and applied before the window closes. Port, speed and comment are passed
// on as typed, with no check here.
void Frm_Savepath::Command1_Click() {
    apply_settings(form(), state_, main_window_);
    close();
}

}  // namespace sorvanta
