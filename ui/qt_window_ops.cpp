#include "ui/qt_window_ops.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "ui/display_box.h"
#include "ui/status_panels.h"

namespace sorvanta {

namespace {
QString shown(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
}  // namespace

QtWindowOps::QtWindowOps(QWidget& owner, StatusPanels& panels, QLabel& label, DisplayBox& display,
                         QTimer& timer)
    : owner_(owner), panels_(panels), label_(label), display_(display), timer_(timer) {
    QObject::connect(&timer_, &QTimer::timeout, &owner_, [this] {
        if (on_tick_) {
            on_tick_();
        }
    });
}

void QtWindowOps::set_status_panel(StatusPanel panel, std::string_view text) {
    panels_.set_panel_text(panel, shown(text));
}

void QtWindowOps::set_label_caption(std::string_view text) {
    label_.setText(shown(text));
}

void QtWindowOps::message_box(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Sorvanta"), shown(text), QMessageBox::Ok,
                    &owner_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtWindowOps::beep() {
    QApplication::beep();
}

std::string QtWindowOps::display_text() const {
    return display_.bytes();
}

void QtWindowOps::set_display_text(const std::string& text) {
    display_.set_bytes(text);
}

void QtWindowOps::set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) {
    on_tick_ = std::move(on_tick);
    timer_.setInterval(interval);
}

void QtWindowOps::enable_timer(bool enabled) {
    if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void QtWindowOps::process_events(bool wait_for_more) {
    // Waiting sleeps in the event dispatcher until the timer, a click or the port wakes it.
    QCoreApplication::processEvents(wait_for_more ? QEventLoop::WaitForMoreEvents
                                                  : QEventLoop::AllEvents);
}

}  // namespace sorvanta
