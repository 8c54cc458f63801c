// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

namespace sorvanta {

// The layouts are drawn in twips. At 96 dots per inch 15 twips make one pixel; on denser
// screens Qt scales these logical pixels itself.
inline constexpr int kTwipsPerPixel = 15;

[[nodiscard]] constexpr int px(int twips) {
    return twips / kTwipsPerPixel;
}

[[nodiscard]] inline QRect twips_rect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace sorvanta
