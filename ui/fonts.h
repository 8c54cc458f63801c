// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

namespace sorvanta {

// "Tahoma" when it is installed, else the nearest sans font present ("DejaVu Sans" on Debian).
[[nodiscard]] QString sans_family();

// The display's Mincho face: "ＭＳ 明朝" by that name first, then IPAMincho, then any other
// Japanese serif face that is present.
[[nodiscard]] QString mincho_family();

[[nodiscard]] QFont sans_font(qreal points, bool bold = false);
[[nodiscard]] QFont mincho_font(qreal points);

}  // namespace sorvanta
