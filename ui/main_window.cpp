// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include "core/texts.h"
#include "session/session_control.h"
#include "ui/display_box.h"
#include "ui/fonts.h"
#include "ui/icon.h"
#include "ui/main_window_handlers.h"
#include "ui/monitor_window.h"
#include "ui/settings_window.h"
#include "ui/status_panels.h"
#include "ui/trend_window.h"
#include "ui/twips.h"
#include "ui/window_placement.h"
#include "ui/window_view.h"

namespace sorvanta {

namespace {

// Hands the widget back with its own type, so creating, naming, placing and storing it fit in one
// expression. The geometry is relative to the widget's parent.
template <typename Widget>
Widget* place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// Changes one role in a copy of the palette and leaves the others as they were. QLabel draws its
// text in WindowText.
void set_text_colour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Captions are read as Latin-1 here; a caption held as UTF-8 has to be set afterwards, as the
// Trend and Monitor buttons do.
QPushButton* button(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
    auto* pushed = place(new QPushButton(QString::fromLatin1(caption), parent), name, geometry);
    // Neither Enter nor Esc presses a button by itself.
    pushed->setAutoDefault(false);
    pushed->setDefault(false);
    return pushed;
}

}  // namespace

MainWindow::MainWindow(Ticker& ticker, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      ticker_(ticker) {
    // The layout comes first: the view is given references to the status bar, label and display it
    // creates. ticker_ is already set by then, as the status bar takes it too. There is no session
    // until attach, so the handlers check for one.
    build_layout();
    view_ = std::make_unique<WindowView>(*this, *status_bar_, *event_label_, *display_, ticker_);

    connect(start_button_, &QPushButton::clicked, this, &MainWindow::start_clicked);
    connect(stop_button_, &QPushButton::clicked, this, &MainWindow::stop_clicked);
    connect(setting_button_, &QPushButton::clicked, this, &MainWindow::setting_clicked);
    connect(end_button_, &QPushButton::clicked, this, &MainWindow::end_clicked);
    connect(send_button_, &QPushButton::clicked, this, &MainWindow::send_clicked);
    connect(trend_button_, &QPushButton::clicked, this, &MainWindow::trend_clicked);
    // The shortcuts call the same handlers as the buttons, so both ways share the check for a
    // window already open.
    auto* trend_keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    connect(trend_keys, &QShortcut::activated, this, &MainWindow::trend_clicked);
    connect(monitor_button_, &QPushButton::clicked, this, &MainWindow::monitor_clicked);
    auto* monitor_keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    connect(monitor_keys, &QShortcut::activated, this, &MainWindow::monitor_clicked);
}

void MainWindow::attach(SessionControl& session) {
    // session_ must be set before load_settings, which uses it unchecked. Subscribing before
    // loading means events told from here on reach the view.
    session_ = &session;
    listening_ = session.subscribe(*view_);
    load_settings();
}

// Left to Qt, these child windows would go in the base class destructor, after view_ and the other
// members are destroyed. Deleting them here keeps what their connections use alive until they are
// gone. Deleting a null pointer does nothing, and each QPointer clears itself.
MainWindow::~MainWindow() {
    delete settings_.data();
    delete trend_.data();
    delete monitor_.data();
}

void MainWindow::detach() {
    // Both windows were built on a reference to the session, so they go at once, without waiting
    // for a deferred deletion, and before session_ is cleared.
    delete trend_.data();
    delete monitor_.data();
    listening_.reset();
    session_ = nullptr;
}

void MainWindow::build_layout() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Sorvanta(シリアルデータ収集ソフト)"));
    setWindowIcon(main_window_icon());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    QPalette black = client->palette();
    black.setColor(QPalette::Window, Qt::black);
    client->setPalette(black);
    // A plain child widget does not paint its own background by default; without this the black
    // palette entry would not show.
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    // Created in tab order, so the focus chain runs Setting, END, START, STOP, display.
    setting_button_ = button(client, "Command2", "Setting", twips_rect(4080, 4200, 1695, 375));
    end_button_ = button(client, "Command3", "END", twips_rect(6000, 4200, 1695, 375));
    start_button_ = button(client, "Command1", "START", twips_rect(240, 4200, 1695, 375));
    stop_button_ = button(client, "Command4", "STOP", twips_rect(2160, 4200, 1695, 375));

    display_ = place(new DisplayBox(client), "txt_meas", twips_rect(120, 720, 7455, 2655));
    display_->setFrameShape(QFrame::NoFrame);
    display_->setFont(mincho_font(11.25));
    QPalette pale = display_->palette();
    pale.setColor(QPalette::Base, QColor(192, 255, 192));
    pale.setColor(QPalette::Text, Qt::black);
    display_->setPalette(pale);

    send_button_ = button(client, "Command5", "Send", twips_rect(600, 3600, 1095, 255));
    // The send controls are created and connected but hidden. show_button_enables later changes
    // only whether the button is enabled, not whether it is visible.
    send_button_->setEnabled(false);
    send_button_->hide();
    send_text_ = place(new QLineEdit(QStringLiteral("Send Data Input"), client), "txt_send",
                       twips_rect(2040, 3600, 5175, 270));
    send_text_->hide();

    received_caption_ = place(new QLabel(QStringLiteral("Recive Data"), client), "Label1",
                              twips_rect(120, 360, 1575, 255));
    received_caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    received_caption_->setFont(sans_font(9.75, true));
    set_text_colour(received_caption_, QColor(128, 255, 128));

    event_label_ = place(new QLabel(QStringLiteral("."), client), "lbl_title",
                         twips_rect(1560, 360, 4455, 255));
    event_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    event_label_->setFont(sans_font(9.0));
    set_text_colour(event_label_, QColor(0, 255, 0));

    // Right of the caption label, at its height, in the room the layout leaves there, side by
    // side. Outside the tab order, which stays the layout's; from the keyboard Ctrl+T opens the
    // trend and Ctrl+M the monitor.
    trend_button_ = button(client, "cmdTrend", "", twips_rect(6120, 360, 720, 255));
    monitor_button_ = button(client, "cmdMonitor", "", twips_rect(6855, 360, 720, 255));
    for (auto [pushed, caption] :
         {std::pair{trend_button_, text::kTrend}, std::pair{monitor_button_, text::kMonitor}}) {
        // Besides skipping the tab order, a click on these buttons leaves the keyboard focus where
        // it was.
        pushed->setFocusPolicy(Qt::NoFocus);
        // The length is passed because the caption is a counted run of UTF-8 bytes, which need not
        // end in a zero.
        pushed->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }

    // The pairs must run in chain order, each call starting from the widget the last one placed;
    // shuffled calls would give another order.
    setTabOrder(setting_button_, end_button_);
    setTabOrder(end_button_, start_button_);
    setTabOrder(start_button_, stop_button_);
    setTabOrder(stop_button_, display_);
    setTabOrder(display_, send_button_);
    setTabOrder(send_button_, send_text_);

    status_bar_ = new StatusPanels(ticker_, this);
    setStatusBar(status_bar_);

    // Sets the size first, because the minimum below is taken from it.
    resize(px(7890), px(5025));
    // The controls stand where the layout puts them: a smaller window would hide buttons.
    setMinimumSize(size());
    setting_button_->setFocus();
}

// Needs an attached session. The view is filled from the settings first and then told to show at
// once, so the window does not wait for a later refresh; the buttons follow the session's state
// last.
void MainWindow::load_settings() {
    main_window_load(session_->settings(), *view_);
    show_port_tip(session_->settings());
    view_->show_now();
    show_button_enables();
}

WindowView& MainWindow::view() {
    return *view_;
}

// The pointer turns null once the closed window is deleted. Between closing and that deletion it
// still points to a hidden window, which is why the click handlers also ask isVisible.
SettingsWindow* MainWindow::settings_window() const {
    return settings_.data();
}

TrendWindow* MainWindow::trend_window() const {
    return trend_.data();
}

// The buttons change only when the session reports that it started; after a refused start they
// stay as they were.
void MainWindow::start_clicked() {
    if (session_ != nullptr && session_->start()) {
        show_button_enables();
    }
}

void MainWindow::stop_clicked() {
    if (session_ != nullptr && session_->stop()) {
        // The run is over: the last records and "Stop..." show at once.
        view_->show_now();
        show_button_enables();
    }
}

// Keeps at most one Settings window: a visible one is brought to the front with its edits intact,
// otherwise a new one is built from the session's current settings.
void MainWindow::setting_clicked() {
    if (session_ == nullptr) {
        return;
    }
    if (settings_ != nullptr && settings_->isVisible()) {
        settings_->raise();
        settings_->activateWindow();
        return;
    }
    // A window closed a moment ago may still wait for its deferred deletion.
    delete settings_.data();
    settings_ = new SettingsWindow(session_->settings(), ticker_, this);
    settings_->setAttribute(Qt::WA_DeleteOnClose);
    connect(settings_, &SettingsWindow::failed, this,
            [this](const Message& message) { view_->message_box(message); });
    // The order matters: the session takes the settings first, since its data file is asked for
    // right after, then the view and tooltip follow. The signal comes last, so its receivers find
    // the session already up to date.
    connect(settings_, &SettingsWindow::settings_closed, this, [this](const Settings& settings) {
        session_->set_settings(settings);
        show_settings_closed(settings, session_->data_file(), *view_);
        show_port_tip(settings);
        emit settings_closed(settings);
    });
    settings_->show();
}

// Same single-window pattern as setting_clicked: raise the visible one, or delete what is left of
// a closed one and build anew.
void MainWindow::trend_clicked() {
    if (session_ == nullptr) {
        return;
    }
    if (trend_ != nullptr && trend_->isVisible()) {
        trend_->raise();
        trend_->activateWindow();
        return;
    }
    // A window closed a moment ago may still wait for its deferred deletion.
    delete trend_.data();
    trend_ = new TrendWindow(*session_, ticker_, system_local_time, this);
    trend_->setAttribute(Qt::WA_DeleteOnClose);
    // Placed before it is shown, so it does not appear somewhere else first and then jump.
    place_beside(*trend_);
    trend_->show();
}

// Works as trend_clicked does, for the line monitor. The two windows are independent and may be
// open together.
void MainWindow::monitor_clicked() {
    if (session_ == nullptr) {
        return;
    }
    if (monitor_ != nullptr && monitor_->isVisible()) {
        monitor_->raise();
        monitor_->activateWindow();
        return;
    }
    // A window closed a moment ago may still wait for its deferred deletion.
    delete monitor_.data();
    monitor_ = new MonitorWindow(*session_, ticker_, this);
    monitor_->setAttribute(Qt::WA_DeleteOnClose);
    place_beside(*monitor_);
    monitor_->show();
}

// The placement is worked out on outer sizes, frame included, while resize takes the inner size.
// With a frame adding 8 x 30, a 400 x 300 window is offered as 408 x 330; if 358 x 330 comes back,
// it is resized to 350 x 300.
void MainWindow::place_beside(QWidget& window) const {
    // Its frame will be as thick as this window's: the same window manager draws both.
    const QSize frame = frameGeometry().size() - size();
    const QRect placed =
        beside_main_window(frameGeometry(), window.size() + frame, screen()->availableGeometry());
    window.resize(placed.size() - frame);
    // For a top-level window, move positions the frame's corner, so the outer rectangle's corner
    // is used unchanged.
    window.move(placed.topLeft());
}

MonitorWindow* MainWindow::monitor_window() const {
    return monitor_.data();
}

// Goes through closeEvent, so the END button and the window frame share one way out.
void MainWindow::end_clicked() {
    close();
}

void MainWindow::send_clicked() {
    if (session_ != nullptr) {
        // The text goes out exactly as typed, with no line end added.
        (void)session_->send(send_text_->text().toUtf8().toStdString());
    }
}

// The ending work is done before the close is accepted, while the window and its controls are
// still there to show the last state.
void MainWindow::closeEvent(QCloseEvent* event) {
    end_program();
    event->accept();
}

void MainWindow::end_program() {
    if (ending_) {
        return;
    }
    // Set before any of the steps below, so that a second close, even one arriving while they run,
    // returns at the top and the session is ended once.
    ending_ = true;
    // Closes the port and gives records still kept their last try; the application's event
    // loop then ends with status 0 as soon as control is back in it.
    if (session_ != nullptr) {
        session_->end();
    }
    // Comes after the session's end, so what the session told the view while ending is still
    // shown.
    view_->show_now();
    // These windows delete themselves on close, so closing is enough here; the destructor deletes
    // any that still wait.
    if (settings_ != nullptr) {
        settings_->close();
    }
    if (trend_ != nullptr) {
        trend_->close();
    }
    if (monitor_ != nullptr) {
        monitor_->close();
    }
    QCoreApplication::exit(0);
}

// Rebuilds the whole tooltip from both sources, so a change in either keeps the other's line. With
// no publishing text, the line break is left out too.
void MainWindow::show_port_tip(const Settings& settings) {
    std::string tip = port_panel_tip(settings);
    if (!publishing_.empty()) {
        tip += '\n';
        tip += publishing_;
    }
    status_bar_->set_panel_tip(StatusPanel::kPort, QString::fromStdString(tip));
}

// An unchanged state returns early and leaves the tooltip alone. The text is stored even with no
// session attached; load_settings then brings it into the tooltip on attach.
void MainWindow::show_publishing(const std::string& state) {
    if (state == publishing_) {
        return;
    }
    publishing_ = state;
    if (session_ != nullptr) {
        show_port_tip(session_->settings());
    }
}

// The one place here that turns the run state into enabled buttons, so it has to be called after
// each change of that state. No session counts as not running.
void MainWindow::show_button_enables() {
    const ButtonEnables enables = button_enables(session_ != nullptr && session_->running());
    start_button_->setEnabled(enables.start);
    stop_button_->setEnabled(enables.stop);
    setting_button_->setEnabled(enables.setting);
    end_button_->setEnabled(enables.end);
    send_button_->setEnabled(enables.send);
}

}  // namespace sorvanta
