#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace sorvanta {

// The program's drawing: a square-wave trace on crossed axes, 32 x 32 pixels.
[[nodiscard]] QPixmap trace_pixmap(const QColor& ink, const QColor& background);

// Yellow on near-black for the main window, green on red for the Settings window.
[[nodiscard]] QIcon main_window_icon();
[[nodiscard]] QIcon settings_window_icon();

}  // namespace sorvanta
