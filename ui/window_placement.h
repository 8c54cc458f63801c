// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

namespace sorvanta {

// Where a window whose frame is `size` goes beside the main window's frame `main` on a screen
// whose free room is `screen`, so that it never stands over the main window's records: right
// of it where the screen has room, else below it, else left of it, else above it; with room
// nowhere, on the side with the most room, made smaller to fit it (a window that cannot be made
// that small runs off the screen's edge there rather than over the main window). Frames, in the
// screen's pixels.
[[nodiscard]] QRect beside_main_window(const QRect& main, const QSize& size, const QRect& screen);

}  // namespace sorvanta
