// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trend_saving.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>

#include <ostream>
#include <streambuf>

#include "core/texts.h"
#include "trend/trend_export.h"

namespace sorvanta {

namespace {

// A stream's bytes into a QSaveFile: the export writes in chunks of its own, so nothing is
// buffered here.
class SaveFileBuffer : public std::streambuf {
  public:
    explicit SaveFileBuffer(QSaveFile& file) : file_(file) {}

  protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return file_.write(bytes, count) == count ? count : 0;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return file_.write(&byte, 1) == 1 ? c : traits_type::eof();
    }

  private:
    QSaveFile& file_;
};

std::string reason(const QSaveFile& file) {
    return file.errorString().toStdString();
}

}  // namespace

std::string save_trend_csv(const TrendHistory& history, TimeSpan span, const std::string& unit,
                           const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return reason(file);
    }
    SaveFileBuffer buffer(file);
    std::ostream out(&buffer);
    write_trend_csv(out, history, span, unit);
    out.flush();
    if (!out || !file.commit()) {
        return reason(file);
    }
    return {};
}

std::string save_trend_png(const QImage& picture, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return reason(file);
    }
    if (!picture.save(&file, "PNG")) {
        file.cancelWriting();
        return file.error() != QFileDevice::NoError ? reason(file)
                                                    : std::string(text::kPngNotEncoded);
    }
    if (!file.commit()) {
        return reason(file);
    }
    return {};
}

QImage titled_picture(const QImage& chart, const QString& title) {
    QFont font;
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int band = metrics.height() * 2;
    QImage picture(chart.width(), chart.height() + band, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, band, chart);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, picture.width(), band), Qt::AlignCenter, title);
    return picture;
}

}  // namespace sorvanta
