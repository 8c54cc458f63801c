// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QObject>
#include <QWidget>

#include <string>
#include <vector>

#include "core/session_events.h"
#include "tests/support/manual_ticker.h"
#include "ui/display_box.h"
#include "ui/settings_window.h"
#include "ui/status_panels.h"
#include "ui/window_view.h"

namespace sorvanta::test {

// What the Settings window's tests need of the main window: its view over real controls, for
// what the main window's handlers show at Close, and the failures a Settings window tells it.
class MainWindowStandIn {
  public:
    MainWindowStandIn()
        : panels_(new StatusPanels(ticker_, &owner_)),
          label_(new QLabel(&owner_)),
          display_(new DisplayBox(&owner_)),
          view(owner_, *panels_, *label_, *display_, ticker_) {}

    // What a panel shows, once what was set has been shown.
    [[nodiscard]] std::string panel(StatusPanel panel) {
        view.show_now();
        return panels_->panel_text(panel).toStdString();
    }
    // The window's failures reach `messages`, as they would reach the main window's boxes.
    void take_failures_of(SettingsWindow& window) {
        QObject::connect(&window, &SettingsWindow::failed,
                         [this](const Message& message) { messages.push_back(message.text); });
    }

  private:
    ManualTicker ticker_;
    QWidget owner_;
    StatusPanels* panels_;
    QLabel* label_;
    DisplayBox* display_;

  public:
    WindowView view;
    std::vector<std::string> messages;
};

}  // namespace sorvanta::test
