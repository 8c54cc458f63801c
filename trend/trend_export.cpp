// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trend_export.h"

#include <charconv>
#include <optional>
#include <sstream>

#include "trend/iso_time.h"

namespace sorvanta {

namespace {

// Writes a span of the history as CSV, one row per value or one per second. write_trend_csv picks
// the form, sends the header and lets the history call back for each row. Each callback gives
// RowWriter the time, then the values in header order, then end_row, which adds the unit. Rows
// gather in a buffer whose remainder goes out when the writer is destroyed.
constexpr const char* kValuesHeader = "time,value,unit\r\n";
constexpr const char* kSecondsHeader = "time,min,max,mean,last,unit\r\n";
// Rows go to the stream in chunks of about this size, not one write a row.
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

void append_value(std::string& out, double value) {
    char digits[32];
    // With no precision given, to_chars picks the shortest text that reads back the same, at most
    // 24 characters for a double. It writes no terminator, so result.ptr marks the end.
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Gathers rows and hands them to the stream a chunk at a time.
class RowWriter {
  public:
    RowWriter(std::ostream& out, const CalendarDay& day, std::string_view unit)
        : out_(out), day_(day), offsets_(day), unit_("," + csv_field(unit)) {
        // The buffer passes the chunk size by at most the row that fills it; the extra room spares
        // an ordinary row a reallocation.
        row_.reserve(kChunkBytes + 256);
    }
    // Without this the rows after the last full chunk would be lost. The stream must outlive the
    // writer.
    ~RowWriter() { out_ << row_; }
    // A copy would write the pending rows a second time.
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void time(DayMillis at) { append_iso_time(row_, day_, at, offsets_.at(at)); }
    void value(double v) {
        row_ += ',';
        append_value(row_, v);
    }
    void end_row() {
        row_ += unit_;
        row_ += "\r\n";
        if (row_.size() >= kChunkBytes) {
            out_ << row_;
            row_.clear();
        }
    }

  private:
    std::ostream& out_;
    CalendarDay day_;
    DayOffsets offsets_;
    std::string unit_;  // the last field of every row, its comma before it
    std::string row_;
};

}  // namespace

ExportForm export_form(const TrendHistory& history, TimeSpan span) {
    return history.held_one_by_one(span) ? ExportForm::kValues : ExportForm::kSeconds;
}

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside the text is doubled: a"b becomes "a""b".
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

void write_trend_csv(std::ostream& out, const TrendHistory& history, TimeSpan span,
                     std::string_view unit) {
    const ExportForm form = export_form(history, span);
    out << (form == ExportForm::kValues ? kValuesHeader : kSecondsHeader);
    const std::optional<CalendarDay> day = history.day();
    if (!day) {
        return;
    }
    // Made only once a day is known, and destroyed on either return below, so the rows have
    // reached the stream when the function ends.
    RowWriter rows(out, *day, unit);
    if (form == ExportForm::kValues) {
        history.for_each_value(span, [&](const TrendPoint& point) {
            rows.time(point.time);
            rows.value(point.value);
            rows.end_row();
        });
        return;
    }
    history.for_each_second(span, [&](const SecondSummary& second) {
        rows.time(second.start);
        rows.value(second.minimum);
        rows.value(second.maximum);
        rows.value(second.sum / static_cast<double>(second.count));
        rows.value(second.last);
        rows.end_row();
    });
}

std::string trend_csv(const TrendHistory& history, TimeSpan span, std::string_view unit) {
    std::ostringstream out;
    write_trend_csv(out, history, span, unit);
    // Moving the stream lets str() give up its text instead of copying it.
    return std::move(out).str();
}

}  // namespace sorvanta
