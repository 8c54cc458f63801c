/*
 * Keeps what a window would show as plain members and reports messages and display updates through
 * callbacks that may be unset. The timer's one connection counts a tick, then runs whatever
 * handler set_timer stored last; enable_timer starts or stops it separately. Ticks arrive only
 * while the event loop runs, which process_events does on request.
 */
#include "headless/headless_window.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "acquisition/text_room.h"

namespace sorvanta {

namespace {
std::size_t index_of(StatusPanel panel) {
    return static_cast<std::size_t>(panel) - static_cast<std::size_t>(StatusPanel::kPath);
}
}  // namespace

HeadlessWindow::HeadlessWindow() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        ++ticks_;
        if (on_tick_) {
            on_tick_();
        }
    });
}

void HeadlessWindow::set_status_panel(StatusPanel panel, std::string_view text) {
    if (panel != StatusPanel::kClock) {
        panels_[index_of(panel)] = text;
    }
}

const std::string& HeadlessWindow::panel(StatusPanel panel) const {
    return panels_[index_of(panel)];
}

void HeadlessWindow::message_box(std::string_view text) {
    // One copy is stored and another handed to on_message, so a nested message_box that grows
    // messages_ cannot invalidate the callback's text.
    const std::string shown(text);
    messages_.push_back(shown);
    if (on_message) {
        on_message(shown);
    }
}

void HeadlessWindow::set_display_text(const std::string& text) {
    assign_text(display_, text);
    ++display_updates_;
    if (on_display) {
        on_display();
    }
}

void HeadlessWindow::set_timer(std::chrono::milliseconds interval, std::function<void()> on_tick) {
    on_tick_ = std::move(on_tick);
    timer_.setInterval(interval);
}

void HeadlessWindow::enable_timer(bool enabled) {
    if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void HeadlessWindow::process_events(bool wait_for_more) {
    // With wait_for_more, blocks until an event arrives if none is pending.
    QCoreApplication::processEvents(wait_for_more ? QEventLoop::WaitForMoreEvents
                                                  : QEventLoop::AllEvents);
}

}  // namespace sorvanta
