// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace sorvanta {

// The program's drawing: a square-wave trace on crossed axes, side x side pixels. It needs no
// window system, so the build can render the desktop's icon files with it.
[[nodiscard]] QImage trace_image(int side, const QColor& ink, const QColor& background);
// The same at 32 x 32.
[[nodiscard]] QPixmap trace_pixmap(const QColor& ink, const QColor& background);

// Yellow on near-black for the main window (and the program's icon on the desktop), green on
// red for the Settings window.
[[nodiscard]] QColor main_icon_ink();
[[nodiscard]] QColor main_icon_background();
[[nodiscard]] QIcon main_window_icon();
[[nodiscard]] QIcon settings_window_icon();

}  // namespace sorvanta
