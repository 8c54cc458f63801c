// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "core/file_system.h"
#include "trend/trend_history.h"
#include "trend/trend_time.h"

namespace sorvanta {

// Exports of the trend, for a worker thread: each file is written whole (whole_file.h), so it
// takes the place of one of the same name only once it is complete and on the disk, and a
// failure of any write, sync or rename leaves no half-written file behind. Empty when written,
// otherwise why not.

// The span of the history as CSV (trend_export.h), the values' unit in every row.
[[nodiscard]] std::string save_trend_csv(const TrendHistory& history, TimeSpan span,
                                         const std::string& unit, const QString& path,
                                         FileSystem& files = posix_file_system());
// The picture as PNG.
[[nodiscard]] std::string save_trend_png(const QImage& picture, const QString& path,
                                         FileSystem& files = posix_file_system());

// The chart's picture with a band above it holding the title (the date, the span and the
// unit), as an exported picture carries them: a PNG on its own says what it shows.
[[nodiscard]] QImage titled_picture(const QImage& chart, const QString& title);

}  // namespace sorvanta
