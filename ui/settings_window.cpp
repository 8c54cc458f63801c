// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/one_line.h"
#include "core/request_interval.h"
#include "core/texts.h"
#include "core/utf8.h"
#include "serial/directory_watch.h"
#include "ui/dir_list.h"
#include "ui/drive_list.h"
#include "ui/fonts.h"
#include "ui/icon.h"
#include "ui/twips.h"

namespace sorvanta {

namespace {

const QStringList kPortChoices{"COM1", "COM2", "COM3", "COM4", "COM5"};
// The layout's four speeds, then the common ones from 1200 to 921600.
const QStringList kSpeedChoices{"4800",  "9600",  "14400",  "38400",  "1200",   "2400",
                                "19200", "57600", "115200", "230400", "460800", "921600"};

QString shown(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytes_of(const QString& text) {
    return text.toUtf8().toStdString();
}

// The comment box takes no more than a file comment holds: typing stops at the bound, and a
// longer paste is cut at the end of its last character that fits, as maxLength cuts it.
class CommentBytes final : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        const QByteArray bytes = input.toUtf8();
        if (static_cast<std::size_t>(bytes.size()) > kMostCommentBytes) {
            const std::string_view fits = utf8_prefix(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                kMostCommentBytes);
            input = QString::fromUtf8(fits.data(), static_cast<qsizetype>(fits.size()));
            position = std::min(position, static_cast<int>(input.size()));
        }
        return Acceptable;
    }
};
// A tooltip that shows the text as it stands: a tooltip reads text that looks like markup as
// markup.
QString plain_tip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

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

// A list of fixed choices, each keeping its value as item data: what is read back is the
// value, never the text shown.
QComboBox* choices(QWidget* parent, const char* name, const QRect& geometry) {
    return place(new QComboBox(parent), name, geometry);
}

template <typename Value>
void add_choice(QComboBox* box, std::string_view text, Value value) {
    box->addItem(shown(text), static_cast<int>(value));
}

template <typename Value>
void select_choice(QComboBox* box, Value value) {
    const int index = box->findData(static_cast<int>(value));
    if (index >= 0) {
        box->setCurrentIndex(index);
    }
}

template <typename Value>
Value chosen_value(const QComboBox* box) {
    return static_cast<Value>(box->currentData().toInt());
}

// Seconds as the settings file writes them ("0.2", "1", "86400"), with a point whatever the
// desktop's language: the shortest text, to the millisecond.
class SecondsBox final : public QDoubleSpinBox {
  public:
    explicit SecondsBox(QWidget* parent) : QDoubleSpinBox(parent) {
        setLocale(QLocale::c());
        setDecimals(3);
        setRange(seconds(kShortestRequestInterval), seconds(kLongestRequestInterval));
        setSingleStep(0.1);
    }
    [[nodiscard]] static double seconds(std::chrono::milliseconds interval) {
        return static_cast<double>(interval.count()) / 1000.0;
    }
    [[nodiscard]] static std::chrono::milliseconds interval(double seconds) {
        return std::chrono::milliseconds(std::llround(seconds * 1000.0));
    }

  protected:
    [[nodiscard]] QString textFromValue(double value) const override {
        return QString::fromStdString(request_interval_text(interval(value)));
    }
};

}  // namespace

SettingsWindow::SettingsWindow(const Settings& settings, Ticker& ticker, QWidget* parent,
                               std::string device_root,
                               PortDirectory::CharacterDeviceTest is_device)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      ticker_(ticker),
      ports_(std::move(device_root), is_device) {
    build_layout();
    load_settings();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::build_layout() {
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Setting"));
    setWindowIcon(settings_window_icon());
    setModal(false);
    // The layout's 6240 twips, and two columns on the right: the line format, the instrument.
    setFixedSize(px(9750), px(3675));
    // The boxes are sized for an 8 pt face; the desktop's larger default would cut captions.
    setFont(sans_font(8.25));

    save_data_frame_ = frame(this, "Frame1", "Save Data", twips_rect(120, 120, 3135, 735));
    date_time_box_ = place(new QCheckBox(QStringLiteral("Date/Time"), save_data_frame_), "Check1",
                           twips_rect(360, 360, 1335, 255));
    date_time_box_->setChecked(true);
    // Check3 and Label1 are wider than the layout draws them, so that their captions stay
    // whole in DejaVu Sans, which stands in for the narrower Tahoma; they keep their places.
    msec_box_ = place(new QCheckBox(QStringLiteral("Mili Second"), save_data_frame_), "Check3",
                      twips_rect(1680, 360, 1335, 255));

    port_frame_ = frame(this, "Frame2", "COM Port", twips_rect(120, 960, 3135, 855));
    port_box_ = combo(port_frame_, "cmb1", twips_rect(480, 360, 975, 300));
    port_box_->setEditText(QStringLiteral("COM1"));
    speed_box_ = combo(port_frame_, "cmb2", twips_rect(1680, 360, 1335, 300));
    speed_box_->setEditText(QStringLiteral("9600"));

    comment_frame_ = frame(this, "Frame3", "File Comment", twips_rect(120, 1920, 3135, 855));
    comment_text_ = place(new QLineEdit(QStringLiteral("Vartu"), comment_frame_), "Text1",
                          twips_rect(480, 360, 2535, 270));
    comment_text_->setMaxLength(static_cast<int>(kMostCommentBytes));
    comment_text_->setValidator(new CommentBytes(comment_text_));

    interval_frame_ = frame(this, "frm4", "File Save Interval", twips_rect(120, 2880, 3135, 735));
    daily_option_ = place(new QRadioButton(QStringLiteral("Date"), interval_frame_), "Option1_0",
                          twips_rect(360, 360, 855, 255));
    daily_option_->setChecked(true);
    hourly_option_ = place(new QRadioButton(QStringLiteral("Hour"), interval_frame_), "Option1_1",
                           twips_rect(1440, 360, 855, 255));

    path_caption_ = place(new QLabel(QStringLiteral("Data Save Path"), this), "Label1",
                          twips_rect(3480, 120, 2655, 255));
    drive_list_ = place(new DriveList(this), "Drive1", twips_rect(3480, 360, 2655, 300));
    dir_list_ = place(new DirList(this), "Dir1", twips_rect(3480, 720, 2655, 1980));

    close_button_ = place(new QPushButton(QStringLiteral("Close"), this), "Command1",
                          twips_rect(3600, 3120, 2415, 375));
    // Enter in a text box must not store the settings by itself.
    close_button_->setAutoDefault(false);
    close_button_->setDefault(false);

    build_line_format();
    build_instrument();

    connect(drive_list_, &QComboBox::currentIndexChanged, this, &SettingsWindow::drive_changed);
    connect(date_time_box_, &QCheckBox::clicked, this, &SettingsWindow::date_time_clicked);
    connect(close_button_, &QPushButton::clicked, this, &SettingsWindow::close_clicked);
}

void SettingsWindow::build_line_format() {
    line_format_frame_ = place(new QGroupBox(shown(text::kLineFormatCaption), this), "Frame5",
                               twips_rect(6360, 120, 1575, 3375));
    // Each list under its caption, a row of 780 twips each.
    constexpr int kRowTwips = 780;
    const auto row = [this](int index, const char* label_name, std::string_view caption,
                            const char* box_name) {
        const int top = 330 + index * kRowTwips;
        place(new QLabel(shown(caption), line_format_frame_), label_name,
              twips_rect(120, top, 1335, 255));
        return choices(line_format_frame_, box_name, twips_rect(120, top + 255, 1335, 300));
    };
    data_bits_box_ = row(0, "Label2", text::kDataBitsCaption, "cmb3");
    for (const int bits : {5, 6, 7, 8}) {
        add_choice(data_bits_box_, std::to_string(bits), bits);
    }
    parity_box_ = row(1, "Label3", text::kParityCaption, "cmb4");
    for (const Parity parity :
         {Parity::kNone, Parity::kEven, Parity::kOdd, Parity::kMark, Parity::kSpace}) {
        add_choice(parity_box_, text::parity_name(parity), parity);
    }
    stop_bits_box_ = row(2, "Label4", text::kStopBitsCaption, "cmb5");
    add_choice(stop_bits_box_, "1", 1);
    add_choice(stop_bits_box_, "2", 2);
    flow_control_box_ = row(3, "Label5", text::kFlowControlCaption, "cmb6");
    for (const FlowControl flow :
         {FlowControl::kNone, FlowControl::kRtsCts, FlowControl::kXonXoff}) {
        add_choice(flow_control_box_, text::flow_control_name(flow), flow);
    }
}

void SettingsWindow::build_instrument() {
    // Beside the line format, as high, its rows as the line format's.
    instrument_frame_ = place(new QGroupBox(shown(text::kInstrumentCaption), this), "frmInstrument",
                              twips_rect(8055, 120, 1575, 3375));
    constexpr int kRowTwips = 780;
    const auto row = [this](int index, const char* label_name, std::string_view caption,
                            auto* control, const char* name) {
        const int top = 330 + index * kRowTwips;
        place(new QLabel(shown(caption), instrument_frame_), label_name,
              twips_rect(120, top, 1335, 255));
        return place(control, name, twips_rect(120, top + 255, 1335, 300));
    };
    line_end_box_ =
        row(0, "lblLineEnd", text::kLineEndCaption, new QComboBox(instrument_frame_), "cmbLineEnd");
    for (const LineEnd end : {LineEnd::kCr, LineEnd::kLf, LineEnd::kCrOrLf}) {
        add_choice(line_end_box_, text::line_end_name(end), end);
    }
    skip_box_ = row(1, "lblSkip", text::kSkipCaption, new QSpinBox(instrument_frame_), "spnSkip");
    skip_box_->setRange(0, 9);
    request_text_ =
        row(2, "lblRequest", text::kRequestCaption, new QLineEdit(instrument_frame_), "txtRequest");
    every_box_ =
        row(3, "lblEvery", text::kEveryCaption, new SecondsBox(instrument_frame_), "spnEvery");
}

void SettingsWindow::load_settings() {
    const SettingsForm form = settings_form_for(settings_);

    // The drive first: its change handler opens the drive's root, then the directory itself.
    drive_list_->set_drive(form.dir_path);
    dir_list_->set_path(form.dir_path);

    port_box_->addItems(kPortChoices);
    // The device servers used before, among the fixed choices: the devices follow them.
    for (const NetworkAddress& address : settings_.recent_ports) {
        port_box_->addItem(shown(text::port_name(address)));
    }
    // The entry is narrow for an address: its tooltip holds the whole text.
    connect(port_box_, &QComboBox::editTextChanged, port_box_,
            [box = port_box_](const QString& entry) { box->setToolTip(plain_tip(entry)); });
    // Watched before the first look, so a device that comes meanwhile is not missed.
    device_watch_ = std::make_unique<DirectoryWatch>(ports_.watched_directories(), ticker_,
                                                     [this] { offer_devices(); });
    offer_devices();
    port_box_->setEditText(shown(form.port_text));
    speed_box_->addItems(kSpeedChoices);
    speed_box_->setEditText(shown(form.speed_text));

    date_time_box_->setChecked(form.date_time);
    date_time_clicked();
    if (form.milli_second) {
        msec_box_->setChecked(true);
    }

    comment_text_->setText(shown(form.comment));
    (form.hourly ? hourly_option_ : daily_option_)->setChecked(true);

    select_choice(data_bits_box_, form.line_format.data_bits);
    select_choice(parity_box_, form.line_format.parity);
    select_choice(stop_bits_box_, form.line_format.stop_bits);
    select_choice(flow_control_box_, form.line_format.flow_control);

    select_choice(line_end_box_, form.line_end);
    skip_box_->setValue(form.skip_lines);
    request_text_->setText(shown(form.request));
    every_box_->setValue(SecondsBox::seconds(form.request_interval));
}

SettingsForm SettingsWindow::form() const {
    SettingsForm form;
    form.dir_path = dir_list_->path();
    form.port_text = bytes_of(port_box_->currentText());
    form.speed_text = bytes_of(speed_box_->currentText());
    form.date_time = date_time_box_->isChecked();
    form.milli_second = msec_box_->isChecked();
    form.comment = bytes_of(comment_text_->text());
    form.hourly = !daily_option_->isChecked();
    form.line_format.data_bits = chosen_value<int>(data_bits_box_);
    form.line_format.parity = chosen_value<Parity>(parity_box_);
    form.line_format.stop_bits = chosen_value<int>(stop_bits_box_);
    form.line_format.flow_control = chosen_value<FlowControl>(flow_control_box_);
    form.line_end = chosen_value<LineEnd>(line_end_box_);
    form.skip_lines = skip_box_->value();
    form.request = bytes_of(request_text_->text());
    form.request_interval = SecondsBox::interval(every_box_->value());
    return form;
}

void SettingsWindow::offer_devices() {
    port_choices_.offer(*port_box_, ports_.devices());
}

void SettingsWindow::drive_changed() {
    dir_list_->set_path(drive_list_->drive());
}

void SettingsWindow::date_time_clicked() {
    if (!date_time_box_->isChecked()) {
        msec_box_->setChecked(false);
        msec_box_->setEnabled(false);
    } else {
        msec_box_->setEnabled(true);
    }
}

void SettingsWindow::close_clicked() {
    const SettingsForm values = form();
    // A device chosen from the list gets its COM number now; when none can be given, the user
    // is told and the port stays as it was.
    const std::optional<PortDevice> device = port_choices_.chosen(*port_box_);
    const Settings before = settings_;
    settings_ = settings_from(values, settings_);
    // A request whose escapes are not all bytes would send the instrument something else: the
    // request stays as it was, and the user is told.
    if (!request_taken(values)) {
        emit failed(Message(text::request_not_taken(values.request),
                            text::request_stays(settings_.request)));
    }
    if (names_network_port(values.port_text) && !network_port(values.port_text)) {
        emit failed(Message(text::not_a_network_address(values.port_text)));
    }
    if (device) {
        std::optional<Message> failure;
        const auto number = ports_.com_number(*device, failure);
        settings_.port = number ? PortLocation{ComPort{*number}} : before.port;
        if (failure) {
            emit failed(*failure);
        }
    }
    emit settings_closed(settings_);
    close();
}

}  // namespace sorvanta
