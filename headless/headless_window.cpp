#include "headless/headless_window.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace sorvanta {

HeadlessWindow::HeadlessWindow(kvtm37_def& state) : state_(state) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        ++ticks_;
        state_.tim_flag = kTrue;
    });
}

void HeadlessWindow::set_status_panel(int panel, const std::string& text) {
    if (panel >= 1 && panel <= static_cast<int>(panels_.size())) {
        panels_[static_cast<std::size_t>(panel - 1)] = text;
    }
}

const std::string& HeadlessWindow::panel(int panel) const {
    static const std::string none;
    if (panel < 1 || panel > static_cast<int>(panels_.size())) {
        return none;
    }
    return panels_[static_cast<std::size_t>(panel - 1)];
}

void HeadlessWindow::message_box(const std::string& text) {
    messages_.push_back(text);
    if (on_message) {
        on_message(text);
    }
}

void HeadlessWindow::set_display_text(const std::string& text) {
    display_ = text;
    ++display_updates_;
    if (on_display) {
        on_display();
    }
}

void HeadlessWindow::start_timer(std::chrono::milliseconds interval) {
    timer_.start(interval);
}

void HeadlessWindow::process_events(bool wait_for_more) {
    QCoreApplication::processEvents(wait_for_more ? QEventLoop::WaitForMoreEvents
                                                  : QEventLoop::AllEvents);
}

}  // namespace sorvanta
