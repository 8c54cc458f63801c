// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trend_saving.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <cerrno>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <system_error>

#include "core/texts.h"
#include "core/whole_file.h"
#include "trend/trend_export.h"

namespace sorvanta {

namespace {

// What stands at the export's name and is no regular file (a FIFO, a device) is not replaced.
constexpr int kNotAFile = EINVAL;

// A stream's bytes handed on to a file written whole: the export writes in chunks of its own,
// so nothing is buffered here.
class SinkBuffer : public std::streambuf {
  public:
    // Keeps only a reference to the sink, so the buffer must not outlive it; save_trend_csv makes
    // both ends meet inside one callback.
    explicit SinkBuffer(const WholeFileSink& write) : write_(write) {}

  protected:
    // A refused chunk counts as no bytes taken, which puts the stream above into a failed state.
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return write_(std::string_view(bytes, static_cast<std::size_t>(count))) ? count : 0;
    }
    // With no put area set, a character put singly lands here and goes on as a chunk of one byte.
    int_type overflow(int_type c) override {
        // Called with eof there is no character to write; the answer must differ from eof, which
        // would mean failure.
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return write_(std::string_view(&byte, 1)) ? c : traits_type::eof();
    }

  private:
    const WholeFileSink& write_;
};

std::string local_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Empty when written, otherwise why not.
std::string reason(int failure) {
    if (failure == 0) {
        return {};
    }
    // Tested first, since the system's own words for EINVAL would not tell the user that the name
    // belongs to something other than a file.
    return failure == kNotAFile ? std::string(text::kExportNotAFile)
                                : std::generic_category().message(failure);
}

}  // namespace

std::string save_trend_csv(const TrendHistory& history, TimeSpan span, const std::string& unit,
                           const QString& path, FileSystem& files) {
    // The stream's state is not read afterwards: the text returned rests on write_whole_file's
    // result alone.
    return reason(write_whole_file(
        files, local_path(path),
        [&](const WholeFileSink& write) {
            SinkBuffer buffer(write);
            std::ostream out(&buffer);
            write_trend_csv(out, history, span, unit);
            out.flush();
        },
        kNotAFile));
}

// Encoded in memory first, so a picture that cannot be encoded returns before the file system is
// touched.
std::string save_trend_png(const QImage& picture, const QString& path, FileSystem& files) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        return std::string(text::kPngNotEncoded);
    }
    return reason(write_whole_file(
        files, local_path(path),
        std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())),
        kNotAFile));
}

QImage titled_picture(const QImage& chart, const QString& title) {
    QFont font;
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Two text lines high: with a line height of 16, a 500 pixel chart gives a picture 532 high,
    // the chart starting at row 32.
    const int band = metrics.height() * 2;
    QImage picture(chart.width(), chart.height() + band, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and the title's band is otherwise painted only
    // where the letters fall.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, band, chart);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, picture.width(), band), Qt::AlignCenter, title);
    return picture;
}

}  // namespace sorvanta
