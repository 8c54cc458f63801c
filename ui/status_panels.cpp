// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/status_panels.h"

#include <QLabel>
#include <QTime>

#include <algorithm>

#include "ui/fonts.h"
#include "ui/twips.h"

namespace sorvanta {

namespace {
constexpr std::array<int, StatusPanels::kPanels> kPanelTwips{4200, 1200, 1200, 1200};
constexpr int kBarHeightTwips = 255;
constexpr qreal kPanelPoints = 8.25;
constexpr int kMsPerSecond = 1000;

std::size_t index_of(StatusPanel panel) {
    return static_cast<std::size_t>(panel) - static_cast<std::size_t>(StatusPanel::kPath);
}
}  // namespace

StatusPanels::StatusPanels(Ticker& ticker, QWidget* parent)
    : QStatusBar(parent), clock_(ticker.make_timer([this] { show_time(); })) {
    setObjectName(QStringLiteral("SB1"));
    setFont(sans_font(kPanelPoints));
    setFixedHeight(px(kBarHeightTwips));
    // The window is resized by its frame; a grip would cover the clock.
    setSizeGripEnabled(false);
    // The panels sit side by side from the left edge at their own widths, as a status bar's
    // panels do, and are cut at the window's edge when it is made narrow. They are placed by
    // hand: the bar's own layout would add gaps and hold the window wider than its layout.
    int left = 0;
    for (int i = 0; i < kPanels; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("SB1_panel%1").arg(i + 1));
        const int width = px(kPanelTwips[static_cast<std::size_t>(i)]);
        label->setGeometry(left, 0, width, px(kBarHeightTwips));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        left += width;
        panels_[static_cast<std::size_t>(i)] = label;
    }
    panel(StatusPanel::kClock)->setAlignment(Qt::AlignCenter);
    // The port comes from the settings file (a device server's address among them): shown as it
    // stands, never read as markup.
    panel(StatusPanel::kPort)->setTextFormat(Qt::PlainText);

    show_time();
}

void StatusPanels::set_panel_text(StatusPanel panel, const QString& text) {
    if (panel == StatusPanel::kClock) {
        return;
    }
    this->panel(panel)->setText(text);
    if (panel == StatusPanel::kPort) {
        fit_port_panel();
    }
}

void StatusPanels::set_panel_tip(StatusPanel panel, const QString& tip) {
    this->panel(panel)->setToolTip(tip);
}

void StatusPanels::fit_port_panel() {
    QLabel* path = panel(StatusPanel::kPath);
    QLabel* port = panel(StatusPanel::kPort);
    const QMargins margins = port->contentsMargins();
    const int needed = port->fontMetrics().horizontalAdvance(port->text()) + margins.left() +
                       margins.right() + 2 * port->frameWidth();
    const int both = px(kPanelTwips[0]) + px(kPanelTwips[1]);
    const int width = std::clamp(needed, px(kPanelTwips[1]), both);
    path->setGeometry(0, 0, both - width, px(kBarHeightTwips));
    port->setGeometry(both - width, 0, width, px(kBarHeightTwips));
}

QString StatusPanels::panel_text(StatusPanel panel) const {
    return this->panel(panel)->text();
}

QLabel* StatusPanels::panel(StatusPanel panel) const {
    return panels_[index_of(panel)];
}

void StatusPanels::show_time() {
    const QTime now = QTime::currentTime();
    panel(StatusPanel::kClock)->setText(now.toString(QStringLiteral("HH:mm:ss")));
    // Wake just after the next whole second, so the clock never lags by most of a second.
    clock_->start(std::chrono::milliseconds(kMsPerSecond - now.msec() + 1));
}

}  // namespace sorvanta
